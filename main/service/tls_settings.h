#pragma once

#include <QSslConfiguration>
#include <QString>

// The one TLS configuration of the app, made once at start-up and only read
// afterwards: the system's roots (plus, for development, one extra PEM root)
// and peer verification with the host-name check. The service client and the
// avatar download both use it.
QSslConfiguration make_tls_settings(const QString& extra_ca_file = {});
