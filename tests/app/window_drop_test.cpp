// Drops reach the window as a drag over it would: entered, then dropped at the image field;
// the first local file or folder of the drag goes to the form.
#include "iso_maker.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
// Sends a drag-enter event and a drop to the window itself and compares what the image field holds
// afterwards. Drop returns false when either event is refused, and a refused enter ends the drag
// before the drop. One test runs a table of URL lists through it, the other tries a folder that
// would be taken while the field is enabled.
class WindowDrops : public WindowTest {
  protected:
    bool Drop(const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QWidget *field = W(C::ImageEdit);
        // The events go to the window, so the field's centre is given in the window's coordinates.
        const QPoint at = field->mapTo(Window.get(), field->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &drop);
        return drop.isAccepted();
    }
    QString Native(const std::filesystem::path &path) {
        return QString::fromStdString(path.string());
    }
};

struct TDropCase {
    const char *Name;
    std::vector<std::string> Urls; // with DIR for the test's directory
    const char *Field;             // relative to the test's directory; nullptr: not taken
};

TEST_F(WindowDrops, GiveTheFirstLocalPathToTheImageField) {
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    WriteImage(Dir / "image.iso", 4096);
    Open();
    EXPECT_TRUE(Window->acceptDrops());
    EXPECT_FALSE(W(C::ImageEdit)->acceptDrops()) << "a drop on the field is the window's";
    const TDropCase cases[] = {
        {"a folder", {"file://DIR/src"}, "src"},
        {"an image", {"file://DIR/image.iso"}, "image.iso"},
        {"the first local of several", {"https://example.org/a.iso", "file://DIR/src"}, "src"},
        {"nothing local", {"https://example.org/a.iso"}, nullptr},
    };
    for (const TDropCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh text per case: a refused drop must leave it, and a path kept from the case
        // before cannot pass for a new one.
        W<QLineEdit>(C::ImageEdit)->setText("typed before");
        QList<QUrl> urls;
        for (std::string url : c.Urls) {
            if (size_t at = url.find("DIR"); at != std::string::npos)
                url.replace(at, 3, Dir.string());
            urls.append(QUrl(QString::fromStdString(url)));
        }
        EXPECT_EQ(Drop(urls), c.Field != nullptr);
        EXPECT_EQ(W<QLineEdit>(C::ImageEdit)->text(),
                  c.Field ? Native(Dir / c.Field) : "typed before");
    }
}

TEST_F(WindowDrops, AreRefusedWhileTheImageFieldIsDisabled) {
    WriteSourceTree(Dir / "src", {{"a.txt", 10}});
    Open();
    Window->SetEnabled(C::ImageEdit, false);
    // The folder exists and is local, so only the disabled field can be the reason for the
    // refusal.
    EXPECT_FALSE(Drop({QUrl::fromLocalFile(Native(Dir / "src"))}));
    EXPECT_EQ(W<QLineEdit>(C::ImageEdit)->text(), "");
}
} // namespace
