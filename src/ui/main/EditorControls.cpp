#include "EditorControls.h"

#include "ui_TForm1.h"

#include "NetworkSheets.h"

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
    const Ui::AddGsmSheet& sim = form.Add_GSM_Sheet->form();
    c.PUK1_Edit = sim.PUK1_Edit;
    c.PUK2_Edit = sim.PUK2_Edit;
    c.SIM_ID1_Edit = sim.SIM_ID1_Edit;
    c.SIM_ID2_Edit = sim.SIM_ID2_Edit;
    c.Number1_Edit = sim.Number1_Edit;
    c.Number2_Edit = sim.Number2_Edit;
    const Ui::UpdateSheet& update = form.UpdateSheet->form();
    c.ipUpdateEdit = update.ipUpdateEdit;
    c.portUpdateEdit = update.portUpdateEdit;
    c.portParamsEdit = update.portParamsEdit;
}

CardControls editorCardControls(const Ui::TForm1& form)
{
    CardControls controls;
    takeHeaderControls(controls, form);
    takeChannelControls(controls, form.MainGSM_Sheet->form());
    takeReserveControls(controls, form.Res_Pcn_Sheet->form());
    takeSmsControls(controls, form.SMS_Sheet->form());
    takeUpdateChecks(controls, form.UpdateSheet->form());
    takeEditorOnlyControls(controls, form);
    return controls;
}

}  // namespace

EditorControls editorControls(const Ui::TForm1& form)
{
    EditorControls controls;
    controls.card = editorCardControls(form);
    controls.Label63 = form.Label63;
    controls.Label40 = form.Label40;
    controls.keysWinBtn = form.keysWinBtn;
    controls.PageControl1 = form.PageControl1;
    controls.PageControl2 = form.PageControl2;
    controls.Res_Pcn_Sheet = form.Res_Pcn_Sheet;
    controls.outputProfiles = {form.RelayComboBox1, form.RelayComboBox2, form.RelayComboBox3};
    const Ui::MainGsmSheet& channels = form.MainGSM_Sheet->form();
    controls.UseSim1 = channels.UseSim1;
    controls.UseSim2 = channels.UseSim2;
    controls.defaultUpdSettings = form.UpdateSheet->form().defaultUpdSettings;
    return controls;
}

}  // namespace k5t
