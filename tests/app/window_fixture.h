// The main window over one or more virtual recorders, each with a fresh disc of its own in a
// temporary directory; the jobs' waits are scaled down. The window is made by Open(), after
// the recorders are attached, so that its start-up scan lists them.
#pragma once
#include "ImageUnit.h"
#include "engine/job_timing.h"
#include "files.h"
#include "form_widgets.h"
#include "scsi/qrxSCSILib.h"
#include "test_dir.h"
#include "test_image.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"
#include "wire/bytes.h"
#include "wire/opcodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A recorder that neither throttles nor stays long not ready.
inline vdrive::TOptions FastRecorderOptions() {
    vdrive::TOptions o;
    o.Throttle = false;
    o.NotReadyMs = 20;
    return o;
}

// A CD recorder with a small buffer that writes at the speed chosen, so that a burn of a
// megabyte at 4x is seen while it writes (at its maximum speed it would not wait).
inline vdrive::TOptions SlowCdRecorder() {
    vdrive::TOptions o = FastRecorderOptions();
    o.Throttle = true;
    o.BufferBytes = 64 * 1024;
    return o;
}

inline void ChooseSlowestCdSpeed(TImageForm &form) {
    form.SpeedComboBox->addItem("4x (706 KB/s)");
    form.SpeedComboBox->setCurrentIndex(form.SpeedComboBox->count() - 1);
}

class WindowTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    std::vector<std::string> Specs;
    std::vector<std::shared_ptr<vdrive::TRecorder>> Recs;
    std::unique_ptr<TImageForm> Form;

    void SetUp() override {
        Dir = MakeTestDir("plivanto-window");
        SetJobTimeScale(0.001);
    }

    void TearDown() override {
        Form.reset();
        Recs.clear();
        for (const std::string &spec : Specs)
            vdrive::Forget(spec);
        ResetScanVirtualDrive();
        SetJobTimeScale(1.0);
    }

    // Attaches one more recorder; the scan lists them in the order attached.
    vdrive::TRecorder &Attach(const std::string &medium,
                              const vdrive::TOptions &options = FastRecorderOptions()) {
        std::string spec =
            VirtualDriveAddress(medium, Dir / ("disc" + std::to_string(Specs.size()) + ".img"));
        std::string error;
        auto rec = vdrive::Attach(spec, &error, options);
        EXPECT_TRUE(rec) << error;
        Specs.push_back(spec);
        Recs.push_back(rec);
        return *rec;
    }

    void Open() {
        SetScanVirtualDrives(Specs);
        Form = std::make_unique<TImageForm>();
        Form->show();
        for (auto &rec : Recs)
            rec->ClearTrace();
    }

    vdrive::TRecorder &Rec(size_t index = 0) { return *Recs.at(index); }
    std::filesystem::path DiscPath(size_t index = 0) const {
        return Dir / ("disc" + std::to_string(index) + ".img");
    }

    std::filesystem::path MakeImage(int64_t size, const std::string &name = "image.iso") {
        return WriteImage(Dir / name, size);
    }

    QStringList MemoLines() const {
        QString text = Form->MessageMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    // Runs the window's event loop until the memo's last line is `line`.
    bool WaitForMemoLine(const QString &line, int ms = 60000) {
        return QTest::qWaitFor([&] { return !MemoLines().isEmpty() && MemoLines().last() == line; },
                               ms);
    }

    // Clicks a button as a user would: its handler runs only when it is enabled.
    static void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    void Burn(const std::filesystem::path &image) {
        Form->ImageEdit->setText(QString::fromStdString(image.string()));
        Click(Form->BurnButton);
    }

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
    std::vector<QWidget *> JobLockedControls() const {
        TImageForm &f = *Form;
        return {f.BurnButton,          f.ImageEdit,        f.ImageSpeedButton,  f.DriverComboBox,
                f.EjectButton,         f.QuickEraseButton, f.FullEraseButton,   f.SpeedComboBox,
                f.VerifyButton,        f.OptionsGroupBox,  f.TestWriteCheckBox, f.CacheSizeEdit,
                f.BootImageSpeedButton};
    }
};
