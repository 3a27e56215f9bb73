#include "tls_settings.h"

#include <QSslCertificate>
#include <QSslSocket>

QSslConfiguration make_tls_settings(const QString& extra_ca_file)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);

    // The roots are listed once here, so every request made with this
    // configuration trusts the same set and nothing is loaded later.
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    if (!extra_ca_file.isEmpty()) {
        const QList<QSslCertificate> extra =
            QSslCertificate::fromPath(extra_ca_file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (!extra.isEmpty())
            roots.append(extra.first());
    }
    tls.setCaCertificates(roots);
    return tls;
}
