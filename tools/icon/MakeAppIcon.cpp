// Draws the application icon and writes it into the directory given on the command line
// (desktop/icons): the scalable picture as SVG, and that picture rendered as PNG files in
// the sizes that desktops look for in the hicolor icon theme:
//
//   build/tools/icon/tavelo_make_app_icon desktop/icons
//
// The files are committed; run this again only to change the artwork. It needs no display.
#include <cstdio>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// A blue tile in the colours of the chat window's title bar, holding a white speech bubble
// in which the bot is typing, and a slice of lemon for the bot (its default name means "a
// lemon meets sugar").
constexpr char kArtwork[] = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="512" height="512" viewBox="0 0 512 512">
  <title>Tavelo</title>
  <defs>
    <linearGradient id="tile" x1="48" y1="48" x2="464" y2="464" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#0080FF"/>
      <stop offset="1" stop-color="#17C4E8"/>
    </linearGradient>
  </defs>
  <rect x="32" y="32" width="448" height="448" rx="96" ry="96" fill="url(#tile)"/>
  <path d="M 164 108 L 348 108 C 398 108 428 138 428 188 L 428 252 C 428 302 398 332 348 332
           L 210 332 L 132 396 L 146 332 C 106 324 84 296 84 252 L 84 188 C 84 138 114 108 164 108 Z"
        fill="#FFFFFF"/>
  <circle cx="184" cy="220" r="26" fill="#0080FF"/>
  <circle cx="256" cy="220" r="26" fill="#0F9FF2"/>
  <circle cx="328" cy="220" r="26" fill="#17C4E8"/>
  <circle cx="372" cy="372" r="84" fill="#FFFFFF"/>
  <circle cx="372" cy="372" r="70" fill="#FFD43B"/>
  <circle cx="372" cy="372" r="56" fill="#FFF3B0"/>
  <path d="M 372 372 L 372 320 M 372 372 L 417 346 M 372 372 L 417 398 M 372 372 L 372 424
           M 372 372 L 327 398 M 372 372 L 327 346"
        stroke="#FFD43B" stroke-width="10" stroke-linecap="round" fill="none"/>
  <circle cx="372" cy="372" r="10" fill="#FFD43B"/>
</svg>
)svg";

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

bool WriteFile(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);

    const QByteArray artwork(kArtwork);
    const std::string base = std::string(argv[1]) + "/" + TAVELO_APP_ID;
    if (!WriteFile(base + ".svg", artwork)) {
        std::fprintf(stderr, "cannot write %s.svg\n", base.c_str());
        return 1;
    }
    QSvgRenderer renderer(artwork);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "the artwork is no valid SVG\n");
        return 1;
    }
    for (const int size : kSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const std::string path = base + "-" + std::to_string(size) + ".png";
        if (!image.convertToFormat(QImage::Format_ARGB32)
                 .save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
