/*
 * Gathers pointers to the editor's widgets from the main form and the forms of its tab pages into
 * one structure. The widgets stay owned by their forms, so the result must not be used after the
 * window is gone.
 */
#include "EditorControls.h"

#include "ui_TForm1.h"

#include "NetworkSheets.h"
#include "OutputPages.h"

namespace k5t {

EditorControls editorControls(const Ui::TForm1& form)
{
    EditorControls controls;
    CardControls& card = controls.card;
    takeCardControls(card, form);
    const Ui::MainGsmSheet& channels = form.MainGSM_Sheet->form();
    takeCardControls(card, channels);
    takeCardControls(card, form.Add_GSM_Sheet->form());
    takeCardControls(card, form.SMS_Sheet->form());
    takeCardControls(card, form.UpdateSheet->form());
    takeCardControls(card, form.Res_Pcn_Sheet->form());
    takeCardControls(card, form.Out1Page->form());
    takeCardControls(card, form.BuzzerPage->form());
    // Read from `card`, so this has to follow the calls that fill it. The array index is the
    // output page's index: 0 for Out1, 1 for the buzzer, 2 for Out2.
    controls.outputProfiles = {card.RelayComboBox1, card.RelayComboBox2,
                               form.Out2Page->form().RelayComboBox3};
    controls.UseSim1 = channels.UseSim1;
    controls.UseSim2 = channels.UseSim2;
    controls.Label63 = form.Label63;
    controls.Label40 = form.Label40;
    controls.keysWinBtn = form.keysWinBtn;
    controls.PageControl1 = form.PageControl1;
    controls.PageControl2 = form.PageControl2;
    controls.Res_Pcn_Sheet = form.Res_Pcn_Sheet;
    controls.defaultUpdSettings = form.UpdateSheet->form().defaultUpdSettings;
    return controls;
}

}  // namespace k5t
