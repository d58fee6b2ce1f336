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

NetworkSheet& EditorControls::sheet(LaterSheet which) const
{
    return *laterSheets[static_cast<std::size_t>(which)];
}

bool EditorControls::isMade(LaterSheet which) const
{
    return sheet(which).isMade();
}

EditorControls editorControls(const Ui::TForm1& form)
{
    EditorControls controls;
    CardControls& card = controls.card;
    takeHeaderControls(card, form);
    takeEditorOnlyControls(card, form);
    const Ui::MainGsmSheet& channels = form.MainGSM_Sheet->form();
    takeChannelControls(card, channels);
    controls.UseSim1 = channels.UseSim1;
    controls.UseSim2 = channels.UseSim2;
    controls.Label63 = form.Label63;
    controls.Label40 = form.Label40;
    controls.keysWinBtn = form.keysWinBtn;
    controls.PageControl1 = form.PageControl1;
    controls.PageControl2 = form.PageControl2;
    controls.Res_Pcn_Sheet = form.Res_Pcn_Sheet;
    controls.outputProfiles = {form.RelayComboBox1, form.RelayComboBox2, form.RelayComboBox3};
    controls.laterSheets = {form.Add_GSM_Sheet, form.SMS_Sheet, form.UpdateSheet,
                            form.Res_Pcn_Sheet};
    for (LaterSheet which : kLaterSheets) {
        if (controls.isMade(which))
            takeSheetControls(controls, form, which);
    }
    return controls;
}

void takeSheetControls(EditorControls& controls, const Ui::TForm1& form, LaterSheet which)
{
    switch (which) {
    case LaterSheet::AddGsm: takeSimControls(controls.card, form.Add_GSM_Sheet->form()); return;
    case LaterSheet::Sms: takeSmsControls(controls.card, form.SMS_Sheet->form()); return;
    case LaterSheet::Update: takeUpdateControls(controls, form.UpdateSheet->form()); return;
    case LaterSheet::ReservePcn:
        takeReserveControls(controls.card, form.Res_Pcn_Sheet->form());
        return;
    }
}

}  // namespace k5t
