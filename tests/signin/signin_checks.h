#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonObject>
#include <QSize>
#include <QString>

class App;
class QLabel;
class QWidget;
class RoundBtn;

// Looking at the sign-in screen from tests.

inline constexpr int WAIT_MS = 15000;

QColor text_colour(const QWidget* widget);

// The sign-in screen's widgets by their object names; null while it is not shown.
QWidget* qr_frame(const App& app);
QLabel* qr_label(const App& app);
QLabel* status_label(const App& app);
RoundBtn* refresh_button(const App& app);

QLabel* find_label(QWidget* root, const QString& text);

// What is wrong with the card's layout, empty once it has settled as it should:
// the QR box hugs its label inside a 1-px border, every element stays inside
// the padding (36 px at the sides, 30 px above and below), no text is squeezed.
QString layout_problem(const App& app);
// Waits for the layout to settle without a problem.
bool fits(const App& app);

// A press of the left button, which is what runs a RoundBtn's command.
void press(QWidget* widget);

bool shows_qr_image(const App& app);
bool status_is(const App& app, const QString& text);

QJsonObject object(const char* json);

// A port on this machine where nothing listens.
quint16 refused_port();

// Reads a QR image with zbarimg (in a file under `folder`); empty when nothing was read.
QString decode_qr(const QImage& image, const QString& folder);
