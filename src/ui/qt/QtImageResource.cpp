#include "ui/qt/QtImageResource.h"

#include "ui/qt/QtText.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui::qt {

namespace {

// An icon of square image files, one per size, each read when a picture of about its size is asked for
// and not kept. Qt's own icons read every file when it is added and keep the pictures for the life of the
// icon, a quarter of a megabyte for the largest size alone; the program asks for its pictures seldom
// (a tray's paint, a window's first showing).
class TFileIconEngine : public QIconEngine {
public:
    explicit TFileIconEngine(std::vector<std::pair<int, QString>> Files) : FFiles(std::move(Files)) {
        std::sort(FFiles.begin(), FFiles.end());
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode, QIcon::State) override {
        // The smallest file at least as large as asked for, else the largest; scaled down to fit, as Qt's
        // icons give no picture larger than asked for.
        const auto Fits = std::find_if(FFiles.begin(), FFiles.end(), [&](const auto& File) {
            return File.first >= Size.width() && File.first >= Size.height();
        });
        // Read as the PNG files they are: a reader left to guess the format loads every image plug-in.
        QImageReader Reader((Fits != FFiles.end() ? *Fits : FFiles.back()).second, "png");
        Reader.setAutoDetectImageFormat(false);
        QPixmap Picture = QPixmap::fromImage(Reader.read());
        if (Picture.width() > Size.width() || Picture.height() > Size.height()) {
            Picture = Picture.scaled(Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return Picture;
    }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        const QPixmap Picture = pixmap(Rect.size() * Painter->device()->devicePixelRatio(), Mode, State);
        QRect Target(QPoint(0, 0), Picture.size() / Painter->device()->devicePixelRatio());
        Target.moveCenter(Rect.center());
        Painter->drawPixmap(Target, Picture);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override {
        const int Side = std::min(Size.width(), Size.height());
        const auto Fits =
            std::find_if(FFiles.begin(), FFiles.end(), [&](const auto& File) { return File.first >= Side; });
        const int Largest = FFiles.back().first;
        return Fits != FFiles.end() ? QSize(Side, Side) : QSize(Largest, Largest);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> Sizes;
        for (const auto& File : FFiles) {
            Sizes.push_back(QSize(File.first, File.first));
        }
        return Sizes;
    }
    QIconEngine* clone() const override { return new TFileIconEngine(FFiles); }
    QString key() const override { return QStringLiteral("TFileIconEngine"); }

private:
    std::vector<std::pair<int, QString>> FFiles;
};

} // namespace

QIcon ImageResource(const rtl::String& Name) {
    std::vector<std::pair<int, QString>> Files;
    if (Name == u"MAINICON") {
        for (int Size : {16, 32, 48, 256}) {
            Files.emplace_back(Size, QStringLiteral(":/icons/tavelko-%1.png").arg(Size));
        }
    } else if (Name == u"WINDOWICON") {
        Files.emplace_back(48, QStringLiteral(":/icons/tavelko-48.png"));
    } else {
        Files.emplace_back(32, QStringLiteral(":/icons/%1.png").arg(ToQString(Name)));
    }
    return QIcon(new TFileIconEngine(std::move(Files)));
}

} // namespace ui::qt
