// Draws the program's pictures into the folder given as the only argument. The PNGs are kept in the
// repository; run this again (target tarvex-draw-pictures) only to change how they look.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor ZoneBackground(236, 233, 216);

// LampOff fills the picture of an open lamp and LampOn that of a closed one.
const QColor LampOff(70, 70, 70);
const QColor LampOn(220, 30, 30);
// In the zone pictures the right bulb is Orange for armed and Blue for disarmed, and the left one
// is Green for normal, Red for alarm and Purple for fault. An empty zone has both in Grey.
const QColor Orange(245, 140, 20);
const QColor Blue(40, 90, 220);
const QColor Grey(150, 150, 150);
const QColor Green(30, 180, 60);
const QColor Red(220, 30, 30);
const QColor Purple(140, 50, 190);

// A new QImage holds undefined pixels, so the fill is needed even for a transparent background,
// and the format has an alpha channel to keep it.
QImage Canvas(int width, int height, const QColor& background = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

// A round bulb lit from the upper left, with a dark rim.
void DrawBulb(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // The light's centre lies 35% across and 30% down the box. Its radius is 70% of the width, so
    // the darkest shade falls on the lower right.
    QRadialGradient light(box.left() + box.width() * 0.35, box.top() + box.height() * 0.3, box.width() * 0.7);
    light.setColorAt(0.0, colour.lighter(170));
    light.setColorAt(0.5, colour);
    light.setColorAt(1.0, colour.darker(160));
    painter.setBrush(light);
    painter.setPen(QPen(colour.darker(250), 1.2));
    painter.drawEllipse(box);
}

QImage Bulb(int size, const QColor& colour)
{
    QImage image = Canvas(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim is 1.2 wide and centred on the edge of the ellipse, so 0.6 of it lies outside the
    // box. The inset of 1.5 keeps it whole: at size 22 the box runs from 1.5 to 20.5.
    DrawBulb(painter, QRectF(1.5, 1.5, size - 3, size - 3), colour);
    return image;
}

// Two bulbs on the beige background: the zone's condition on the left, its arm state on the right.
QImage ZonePicture(const QColor& condition, const QColor& arm)
{
    QImage image = Canvas(48, 26, ZoneBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bulbs span 3 to 23 and 25 to 45 across, which leaves 3 at each side of the 48 wide
    // picture and 2 between them.
    DrawBulb(painter, QRectF(3, 3, 20, 20), condition);
    DrawBulb(painter, QRectF(25, 3, 20, 20), arm);
    return image;
}

void DrawSpeaker(QPainter& painter, const QColor& colour)
{
    // The outline goes from the small box at the left to the cone, whose mouth is the edge at x 27
    // from y 8 to 40.
    QPainterPath body;
    body.moveTo(8, 18);
    body.lineTo(16, 18);
    body.lineTo(27, 8);
    body.lineTo(27, 40);
    body.lineTo(16, 30);
    body.lineTo(8, 30);
    body.closeSubpath();
    painter.setPen(QPen(colour.darker(200), 1.5));
    painter.setBrush(colour);
    painter.drawPath(body);
}

QImage Speaker(const QColor& colour)
{
    QImage image = Canvas(48, 48);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawSpeaker(painter, colour);
    return image;
}

QImage SilentSpeaker()
{
    QImage image = Speaker(Grey);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The cross starts at x 31, clear of the cone's mouth at 27, and is centred on its middle
    // height of 24.
    painter.drawLine(QPointF(31, 17), QPointF(43, 31));
    painter.drawLine(QPointF(43, 17), QPointF(31, 31));
    return image;
}

QImage SpeakerWithWaves()
{
    QImage image = Speaker(Blue);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Red, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The arcs share the centre (27, 24), the middle of the cone's mouth. drawArc counts in
    // sixteenths of a degree, anticlockwise from three o'clock, so -45 * 16 and 90 * 16 give the
    // quarter facing right. The widest arc reaches x 43, inside the 48 wide canvas.
    for (int radius : {6, 11, 16})
        painter.drawArc(QRectF(27 - radius, 24 - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
    return image;
}

// The program icon: a panel front with a row of lamps, one of them alarming.
QImage ProgramIcon()
{
    QImage image = Canvas(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 40, 80), 2));
    painter.setBrush(QColor(40, 80, 150));
    painter.drawRoundedRect(QRectF(4, 6, 56, 52), 8, 8);
    painter.setBrush(QColor(190, 220, 240));
    painter.drawRect(QRectF(12, 14, 40, 16));
    // The lamps are centred at x 17, 32 and 47, even about the middle of the panel, and are drawn
    // last so that they lie on top of it.
    DrawBulb(painter, QRectF(11, 38, 12, 12), Green);
    DrawBulb(painter, QRectF(26, 38, 12, 12), Red);
    DrawBulb(painter, QRectF(41, 38, 12, 12), Orange);
    return image;
}

// Reports a failed write on stderr with its path and returns false, which lets main chain the
// calls. It doesn't create the folder, so that has to exist.
bool Save(const QDir& folder, const char* name, const QImage& image)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The count is tested after QGuiApplication is made, since that takes the options Qt knows out
    // of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvex-draw-pictures FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The chain stops at the first picture that can't be saved: the later ones aren't drawn, those
    // already saved stay, and the exit code is 1.
    const bool saved = Save(folder, "lamp_open.png", Bulb(22, LampOff)) && Save(folder, "lamp_closed.png", Bulb(22, LampOn))
        && Save(folder, "zone_empty.png", ZonePicture(Grey, Grey))
        && Save(folder, "zone_normal_armed.png", ZonePicture(Green, Orange))
        && Save(folder, "zone_normal_disarmed.png", ZonePicture(Green, Blue))
        && Save(folder, "zone_alarm_armed.png", ZonePicture(Red, Orange))
        && Save(folder, "zone_alarm_disarmed.png", ZonePicture(Red, Blue))
        && Save(folder, "zone_fault_armed.png", ZonePicture(Purple, Orange))
        && Save(folder, "zone_fault_disarmed.png", ZonePicture(Purple, Blue))
        && Save(folder, "bulb_orange.png", Bulb(18, Orange)) && Save(folder, "bulb_blue.png", Bulb(18, Blue))
        && Save(folder, "bulb_grey.png", Bulb(18, Grey)) && Save(folder, "bulb_green.png", Bulb(18, Green))
        && Save(folder, "bulb_red.png", Bulb(18, Red)) && Save(folder, "bulb_purple.png", Bulb(18, Purple))
        && Save(folder, "buzzer_silent.png", SilentSpeaker()) && Save(folder, "buzzer_sounding.png", Speaker(Blue))
        && Save(folder, "buzzer_waves.png", SpeakerWithWaves()) && Save(folder, "tarvex.png", ProgramIcon());
    return saved ? 0 : 1;
}
