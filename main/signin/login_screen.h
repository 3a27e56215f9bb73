#pragma once

#include "signin/signin_status.h"

#include <QWidget>

class QImage;
class QLabel;
class RoundBtn;

// The sign-in screen: a card with the QR box, the status line, the refresh
// button and the support line. It shows what it is told and reports the
// refresh button; the sign-in itself is SignInSession's.
// Widgets by object name: login_qr_frame, login_qr_lbl, login_status, login_refresh_btn.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent);

signals:
    void refresh_requested();

public slots:
    void show_status(const QString& text, SignInStatus kind);
    void show_qr_loading();
    void show_qr_image(const QImage& image);
    void show_qr_unavailable();

private:
    QWidget* qr_frame_ = nullptr;
    QLabel* qr_lbl_ = nullptr;
    QLabel* status_ = nullptr;
    RoundBtn* refresh_ = nullptr;
};
