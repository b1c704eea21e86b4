// Draws the program's pictures: the toolbar icons, the product and maker logos and the window
// icon. Run by hand when a picture changes; the PNG files it writes are kept beside it:
//   QT_QPA_PLATFORM=offscreen build/main/bin/nvxwin_draw_images NvxWin/resources/images
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

const QColor kBlue(0x1F, 0x4E, 0x9A);
const QColor kLightBlue(0x8C, 0xA4, 0xD4);
const QColor kPaper(0xFA, 0xFA, 0xF5);
const QColor kInk(0x30, 0x30, 0x38);
const QColor kGreen(0x2E, 0x8B, 0x57);
const QColor kOrange(0xE0, 0x8A, 0x1E);

// Paints through draw into a transparent premultiplied ARGB image of width by height, then saves
// it as folder/name, with Qt choosing the format from the suffix. On failure it prints the path
// and returns false, so main still draws the rest.
bool Save(const QString& folder, const QString& name, int width, int height,
          const std::function<void(QPainter&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    // The painter must end before save so the image holds all of the drawing.
    painter.end();
    const QString path = folder + "/" + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A sheet of paper with a folded corner and a few lines of text.
void Sheet(QPainter& p, QRectF r) {
    QPainterPath path;
    // The folded corner is 30% of the width: for view.png's 19-wide sheet, 5.7 px is cut from the
    // top right.
    const double fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two lines draw the crease of the fold, first down from the cut, then across to the
    // right edge.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(QColor(0x90, 0x98, 0xA8), 1.2));
    for (double y = r.top() + fold + 3; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 4, y));
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour, double width) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // d is the unit direction from `from` to `to`, and n is perpendicular to it. The head's tip
    // sits 2 px past `to` and its base 6 px back, 5 px to each side: a head 8 long and 10 wide.
    const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    head << to + d * 2 << to - d * 6 + n * 5 << to - d * 6 - n * 5;
    p.setBrush(colour);
    // Without a pen the head is filled only, so its outline does not blunt the tip.
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

void Chip(QPainter& p, QRectF r) {
    p.setPen(QPen(kInk, 1.2));
    // Pins 3 px long sit every 4 px outside the top and bottom edges. For the 22-wide chip at x 5
    // they fall at x 8, 12, 16, 20 and 24; the loop stops before 26.
    for (double x = r.left() + 3; x < r.right() - 1; x += 4) {
        p.drawLine(QPointF(x, r.top() - 3), QPointF(x, r.top()));
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 3));
    }
    p.setBrush(QColor(0x44, 0x48, 0x55));
    p.drawRoundedRect(r, 2, 2);
    p.setPen(QPen(QColor(0xC8, 0xCC, 0xD8), 1));
    // A 5-point bold label fits the 8 px high chip body.
    p.setFont(QFont("DejaVu Sans", 5, QFont::Bold));
    p.drawText(r, Qt::AlignCenter, "BIOS");
}

void Logo(QPainter& p, QRectF r) {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(0x3A, 0x6E, 0xC0));
    fill.setColorAt(1, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The corner radius is 18% of the height, so the logo keeps its shape at each size.
    p.drawRoundedRect(r, r.height() * 0.18, r.height() * 0.18);
    // A pulse line across the lower part: the diagnostics.
    QPainterPath pulse;
    // The pulse runs along 78% of the height, 14% high, starting 8% in and spanning 84% of the
    // width in ten steps. For the 94 by 34 logo at (1,1): y 27.52, h 4.76, step 7.896.
    const double y = r.top() + r.height() * 0.78, h = r.height() * 0.14, x0 = r.left() + r.width() * 0.08;
    const double step = r.width() * 0.84 / 10;
    pulse.moveTo(x0, y);
    pulse.lineTo(x0 + step * 4, y);
    pulse.lineTo(x0 + step * 4.5, y - h);
    pulse.lineTo(x0 + step * 5.2, y + h * 0.7);
    pulse.lineTo(x0 + step * 5.8, y);
    pulse.lineTo(x0 + step * 10, y);
    // The pen is a thirtieth of the height but at least 1 px: about 1.13 for the small logo, 2.33
    // for the large one.
    p.setPen(QPen(QColor(0x9F, 0xE8, 0xB0), std::max(1.0, r.height() / 30)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    QFont font("DejaVu Sans", 10, QFont::Bold);
    // The pixel size, half the height, replaces the 10-point size given above.
    font.setPixelSize(static_cast<int>(r.height() * 0.5));
    p.setFont(font);
    p.setPen(Qt::white);
    // The name is centred in the upper 68%, above the pulse.
    p.drawText(QRectF(r.left(), r.top(), r.width(), r.height() * 0.68), Qt::AlignCenter, "Norvex");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The output folder is the first argument, else the current directory. mkpath also makes the
    // toolbar subfolder and any missing parents.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
    QDir().mkpath(folder + "/toolbar");
    bool ok = true;
    const QString tb = folder + "/toolbar";

    // `&=` goes on after a failed save, so every picture is still attempted, and any failure makes
    // the exit code 1.
    ok &= Save(tb, "view.png", 32, 32, [](QPainter& p) {
        Sheet(p, QRectF(4, 2, 19, 25));
        p.setPen(QPen(kBlue, 3));
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(20, 19), 6, 6);
        p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24.5, 23.5), QPointF(29, 28));
    });
    ok &= Save(tb, "comments.png", 32, 32, [](QPainter& p) {
        Sheet(p, QRectF(3, 3, 18, 24));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kOrange);
        QPolygonF pencil;
        pencil << QPointF(27, 8) << QPointF(30, 11) << QPointF(16, 25) << QPointF(12, 26) << QPointF(13, 22);
        p.drawPolygon(pencil);
    });
    ok &= Save(tb, "email.png", 32, 32, [](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 8, 26, 18));
        p.drawLine(QPointF(3, 8), QPointF(16, 18));
        p.drawLine(QPointF(29, 8), QPointF(16, 18));
        Arrow(p, QPointF(18, 29), QPointF(29, 29), kGreen, 2);
    });
    ok &= Save(tb, "saveas.png", 32, 32, [](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 4, 16, 10));
        p.setBrush(QColor(0xC0, 0xC4, 0xCC));
        p.drawRect(QRectF(9, 19, 14, 9));
        p.fillRect(QRectF(19, 6, 3, 6), kInk);
    });
    ok &= Save(tb, "print.png", 32, 32, [](QPainter& p) {
        Sheet(p, QRectF(9, 2, 14, 12));
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0x9A, 0xA0, 0xAE));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 20, 16, 9));
        p.fillRect(QRectF(24, 15, 2, 2), kGreen);
    });
    ok &= Save(tb, "download.png", 32, 32, [](QPainter& p) {
        Chip(p, QRectF(5, 20, 22, 8));
        Arrow(p, QPointF(16, 2), QPointF(16, 14), kGreen, 3);
    });
    ok &= Save(tb, "update.png", 32, 32, [](QPainter& p) {
        Chip(p, QRectF(5, 20, 22, 8));
        p.setPen(QPen(kOrange, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 30° and sweeps 280°,
        // leaving a gap where the arrow head goes.
        p.drawArc(QRectF(8, 1, 16, 15), 30 * 16, 280 * 16);
        Arrow(p, QPointF(21, 4), QPointF(23.5, 7.5), kOrange, 2.5);
    });
    ok &= Save(tb, "info.png", 32, 32, [](QPainter& p) {
        QRadialGradient fill(QPointF(12, 10), 18);
        fill.setColorAt(0, QColor(0x5A, 0x8E, 0xE0));
        fill.setColorAt(1, kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
        p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1.5, 1.5);
    });
    ok &= Save(tb, "support.png", 32, 32, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x30, 0x30));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        // Four white 50° wedges start at 20°, 110°, 200° and 290°, leaving 40° red sectors between
        // them.
        for (int quarter = 0; quarter < 4; ++quarter)
            p.drawPie(QRectF(3, 3, 26, 26), (quarter * 90 + 20) * 16, 50 * 16);
        p.setBrush(Qt::transparent);
        // Clear mode erases whatever the ellipse covers, whatever the brush, so the middle turns
        // transparent and the disc becomes a ring.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QRectF(10, 10, 12, 12));
    });

    ok &= Save(folder, "norvex-logo.png", 96, 36, [](QPainter& p) { Logo(p, QRectF(1, 1, 94, 34)); });
    ok &= Save(folder, "norvex-logo-large.png", 192, 72, [](QPainter& p) { Logo(p, QRectF(1, 1, 190, 70)); });
    // The 60 by 36 logo is centred with 14 px above and below in the 64-pixel square icon.
    ok &= Save(folder, "norvex-icon.png", 64, 64, [](QPainter& p) { Logo(p, QRectF(2, 14, 60, 36)); });
    ok &= Save(folder, "maker-logo.png", 48, 48, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2, 2, 44, 44));
        QFont font("DejaVu Serif", 10, QFont::Bold);
        font.setPixelSize(19);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 44, 44), Qt::AlignCenter, "QM");
    });
    return ok ? 0 : 1;
}
