// The Qt window over virtual recorders, each with a fresh disc of its own in a temporary
// directory; the jobs' waits are scaled down. The window is made by Open(), after the
// recorders are attached, so that its start-up scan lists them.
#pragma once
#include "app/qt/image_form_view.h"
#include "files.h"
#include "test_image.h"
#include "window_recorders.h"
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

class WindowTest : public WindowRecordersTest {
  protected:
    WindowTest() : WindowRecordersTest("plivanto-window") {}

    std::unique_ptr<TImageFormView> Window;

    void TearDown() override {
        Window.reset();
        WindowRecordersTest::TearDown();
    }

    void Open() {
        ListRecorders();
        Window = std::make_unique<TImageFormView>();
        Window->show();
        for (auto &rec : Recs)
            rec->ClearTrace();
    }

    template <class T = QWidget> T *W(TControl control) const {
        return qobject_cast<T *>(Window->Control(control));
    }
    TZavBurnerPro &Component() { return Window->Form().Component(); }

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
