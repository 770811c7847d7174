// Another application for the X11 desktop tests, in a process of its own:
//   x11-test-app clipboard-owner TEXT IMAGE_FILE  owns CLIPBOARD with TEXT and the PNG image at
//                                                  once, as an app copying a picture with its
//                                                  caption; says "owned" and stays until killed
//   x11-test-app text-field                        a window with one text field, which writes its
//                                                  text as a line after every change
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <cstdio>
#include <string>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int ownClipboard(const QString& text, const QString& imagePath) {
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly)) return 2;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData("image/png", image.readAll());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    if (!QGuiApplication::clipboard()->ownsClipboard()) return 1;
    say("owned");
    return QApplication::exec();
}

int showTextField() {
    QLineEdit field;
    field.setWindowTitle("x11-test-app text field");
    field.setGeometry(200, 200, 400, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) { say(text.toUtf8()); });
    field.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == "clipboard-owner") return ownClipboard(arguments[2], arguments[3]);
    if (arguments.size() == 2 && arguments[1] == "text-field") return showTextField();
    std::fprintf(stderr, "usage: x11-test-app clipboard-owner TEXT IMAGE_FILE | text-field\n");
    return 2;
}
