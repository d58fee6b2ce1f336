#include "EditorControls.h"

#include "ui_TForm1.h"

#include "NetworkSheets.h"
#include "OutputPages.h"

namespace k5t {

namespace {

void takeEditorOnlyControls(CardControls& c, const Ui::TForm1& form)
{
    c.Edit1 = form.Edit1;
    c.FIOEdit = form.FIOEdit;
    c.RemarkEdit = form.RemarkEdit;
    c.ProgID2 = form.ProgID2;
    c.VersionCombo = form.VersionCombo;
    c.partSupportCheck = form.partSupportCheck;
}

void takeSimControls(CardControls& c, const Ui::AddGsmSheet& sim)
{
    c.PUK1_Edit = sim.PUK1_Edit;
    c.PUK2_Edit = sim.PUK2_Edit;
    c.SIM_ID1_Edit = sim.SIM_ID1_Edit;
    c.SIM_ID2_Edit = sim.SIM_ID2_Edit;
    c.Number1_Edit = sim.Number1_Edit;
    c.Number2_Edit = sim.Number2_Edit;
}

void takeUpdateControls(EditorControls& controls, const Ui::UpdateSheet& update)
{
    CardControls& c = controls.card;
    takeUpdateChecks(c, update);
    c.ipUpdateEdit = update.ipUpdateEdit;
    c.portUpdateEdit = update.portUpdateEdit;
    c.portParamsEdit = update.portParamsEdit;
    controls.defaultUpdSettings = update.defaultUpdSettings;
}

}  // namespace

EditorControls editorControls(const Ui::TForm1& form)
{
    EditorControls controls;
    CardControls& card = controls.card;
    takeHeaderControls(card, form);
    takeEditorOnlyControls(card, form);
    const Ui::MainGsmSheet& channels = form.MainGSM_Sheet->form();
    takeChannelControls(card, channels);
    takeSimControls(card, form.Add_GSM_Sheet->form());
    takeSmsControls(card, form.SMS_Sheet->form());
    takeUpdateControls(controls, form.UpdateSheet->form());
    takeReserveControls(card, form.Res_Pcn_Sheet->form());
    card.RelayComboBox1 = form.Out1Page->form().RelayComboBox1;
    card.RelayComboBox2 = form.BuzzerPage->form().RelayComboBox2;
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
    return controls;
}

}  // namespace k5t
