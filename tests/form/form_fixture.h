// The window's logic over a fake view and one or more virtual recorders, each with a fresh
// disc of its own in a temporary directory; the jobs' waits are scaled down. The form is made
// by Open(), after the recorders are attached, so that its start-up scan lists them.
#pragma once
#include "app/form/ImageUnit.h"
#include "fake_form_view.h"
#include "files.h"
#include "test_image.h"
#include "window_recorders.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using C = TControl;
using Lines = std::vector<std::string>;

inline std::string NameOf(TControl control) { return PlaceOf(control).Name; }

class FormTest : public WindowRecordersTest {
  protected:
    FormTest() : WindowRecordersTest("plivanto-form") {}

    std::unique_ptr<TFakeFormView> View;
    std::unique_ptr<TImageForm> Form;

    void TearDown() override {
        Form.reset();
        View.reset();
        WindowRecordersTest::TearDown();
    }

    void Open() {
        ListRecorders();
        View = std::make_unique<TFakeFormView>();
        Form = std::make_unique<TImageForm>(*View);
        View->Attach(Form.get());
        for (auto &rec : Recs)
            rec->ClearTrace();
    }

    TFakeFormView &V() { return *View; }
    TZavBurnerPro &Component() { return Form->Component(); }

    std::filesystem::path MakeImage(int64_t size, const std::string &name = "image.iso") {
        return WriteImage(Dir / name, size);
    }

    const Lines &MemoLines() const { return View->Memo; }
    std::string LastLine() const { return View->Memo.empty() ? "" : View->Memo.back(); }
    bool MemoHas(const std::string &line) const {
        return std::find(View->Memo.begin(), View->Memo.end(), line) != View->Memo.end();
    }

    // Runs the window's events until the memo's last line is `line`.
    bool WaitForMemoLine(const std::string &line, int ms = 60000) {
        return View->WaitFor([&] { return LastLine() == line; }, ms);
    }
    bool WaitForLastLineStarting(const std::string &start, int ms = 60000) {
        return View->WaitFor([&] { return LastLine().starts_with(start); }, ms);
    }

    std::string Text(TControl control) const { return View->Text(control); }
    bool Enabled(TControl control) const { return View->Enabled(control); }
    bool Checked(TControl control) const { return View->Checked(control); }
    bool TimerRunning(TFormTimer timer) const { return View->TimerRunning(timer); }

    // Puts the name into the image field and clicks Burn.
    void Burn(const std::filesystem::path &image) {
        View->SetText(C::ImageEdit, image.string());
        View->Click(C::BurnButton);
    }

    // An entry the speed list would offer, chosen without opening the list.
    void ChooseSpeedEntry(const std::string &entry) {
        View->AddItem(C::SpeedComboBox, entry);
        View->SetItemIndex(C::SpeedComboBox, View->ItemCount(C::SpeedComboBox) - 1);
    }
    void ChooseSlowestCdSpeed() { ChooseSpeedEntry("4x (706 KB/s)"); }

    static uint8_t Op(const vdrive::TTraceEntry &e) { return e.Cdb.empty() ? 0xFF : e.Cdb[0]; }

    std::vector<vdrive::TTraceEntry> Commands(uint8_t opcode, size_t rec = 0) {
        std::vector<vdrive::TTraceEntry> out;
        for (const auto &e : Rec(rec).Trace())
            if (Op(e) == opcode)
                out.push_back(e);
        return out;
    }

    // The disc file as it is on the host (the recorder is reloaded from its files).
    std::vector<uint8_t> DiscBytes(size_t index = 0) {
        Recs[index].reset();
        vdrive::Forget(Specs[index]);
        std::string error;
        Recs[index] = vdrive::Attach(Specs[index], &error, FastRecorderOptions());
        EXPECT_TRUE(Recs[index]) << error;
        return ReadBytes(DiscPath(index));
    }

    // The controls that a running burn or erase leaves disabled.
    static std::vector<TControl> JobLockedControls() {
        return {C::BurnButton,          C::ImageEdit,         C::ImageSpeedButton,
                C::DriverComboBox,      C::EjectButton,       C::QuickEraseButton,
                C::FullEraseButton,     C::SpeedComboBox,     C::VerifyButton,
                C::OptionsGroupBox,     C::TestWriteCheckBox, C::CacheSizeEdit,
                C::BootImageSpeedButton};
    }
};
