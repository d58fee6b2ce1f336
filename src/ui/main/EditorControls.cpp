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

PageOnDemand& EditorControls::page(LaterPage which) const
{
    return *laterPages[static_cast<std::size_t>(which)];
}

bool EditorControls::isMade(LaterPage which) const
{
    return page(which).isMade();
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
    card.RelayComboBox1 = form.Out1Page->form().RelayComboBox1;
    controls.outputProfiles[0] = card.RelayComboBox1;
    controls.laterPages = {form.Add_GSM_Sheet, form.SMS_Sheet, form.UpdateSheet, form.Res_Pcn_Sheet,
                           form.BuzzerPage};
    for (LaterPage which : kLaterPages) {
        if (controls.isMade(which))
            takePageControls(controls, form, which);
    }
    return controls;
}

void takePageControls(EditorControls& controls, const Ui::TForm1& form, LaterPage which)
{
    CardControls& card = controls.card;
    switch (which) {
    case LaterPage::AddGsm: takeSimControls(card, form.Add_GSM_Sheet->form()); return;
    case LaterPage::Sms: takeSmsControls(card, form.SMS_Sheet->form()); return;
    case LaterPage::Update: takeUpdateControls(controls, form.UpdateSheet->form()); return;
    case LaterPage::ReservePcn: takeReserveControls(card, form.Res_Pcn_Sheet->form()); return;
    case LaterPage::Buzzer:
        card.RelayComboBox2 = form.BuzzerPage->form().RelayComboBox2;
        controls.outputProfiles[1] = card.RelayComboBox2;
        return;
    }
}

}  // namespace k5t
