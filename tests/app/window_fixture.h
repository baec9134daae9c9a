// The Qt window over virtual recorders, each with a fresh disc of its own in a temporary
// directory; the jobs' waits are scaled down. The window is made by Open(), after the
// recorders are attached, so that its start-up scan lists them.
#pragma once
#include "app/qt/image_form_view.h"
#include "engine/job_timing.h"
#include "files.h"
#include "scsi/qrxSCSILib.h"
#include "test_dir.h"
#include "test_image.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"
#include "wire/opcodes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using C = TControl;

inline vdrive::TOptions FastRecorderOptions() {
    vdrive::TOptions o;
    o.Throttle = false;
    o.NotReadyMs = 20;
    return o;
}

// A CD recorder with a small buffer that writes at the speed chosen, so that a burn of a
// megabyte at 4x is seen while it writes.
inline vdrive::TOptions SlowCdRecorder() {
    vdrive::TOptions o = FastRecorderOptions();
    o.Throttle = true;
    o.BufferBytes = 64 * 1024;
    return o;
}

class WindowTest : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    std::vector<std::string> Specs;
    std::vector<std::shared_ptr<vdrive::TRecorder>> Recs;
    std::unique_ptr<TImageFormView> Window;

    void SetUp() override {
        Dir = MakeTestDir("plivanto-window");
        SetJobTimeScale(0.001);
    }

    void TearDown() override {
        Window.reset();
        Recs.clear();
        for (const std::string &spec : Specs)
            vdrive::Forget(spec);
        ResetScanVirtualDrive();
        SetJobTimeScale(1.0);
    }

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
        Window = std::make_unique<TImageFormView>();
        Window->show();
        for (auto &rec : Recs)
            rec->ClearTrace();
    }

    template <class T = QWidget> T *W(TControl control) const {
        return qobject_cast<T *>(Window->Control(control));
    }
    TZavBurnerPro &Component() { return Window->Form().Component(); }
    vdrive::TRecorder &Rec(size_t index = 0) { return *Recs.at(index); }

    QStringList MemoLines() const {
        const QString text = W<QPlainTextEdit>(C::MessageMemo)->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    // Runs the window's event loop until the memo's last line is `line`.
    bool WaitForMemoLine(const QString &line, int ms = 60000) {
        return QTest::qWaitFor([&] { return !MemoLines().isEmpty() && MemoLines().last() == line; },
                               ms);
    }

    // Clicks a button as a user would: its handler runs only when it is enabled.
    void Click(TControl control) { QTest::mouseClick(W<QAbstractButton>(control), Qt::LeftButton); }

    void Burn(const std::filesystem::path &image) {
        W<QLineEdit>(C::ImageEdit)->setText(QString::fromStdString(image.string()));
        Click(C::BurnButton);
    }

    size_t CommandCount(uint8_t opcode, size_t rec = 0) {
        size_t count = 0;
        for (const auto &e : Rec(rec).Trace())
            count += !e.Cdb.empty() && e.Cdb[0] == opcode;
        return count;
    }
};
