#include "service/tls_settings.h"

#include <QSslCertificate>
#include <QSslSocket>

QSslConfiguration make_tls_settings(const QString& extra_ca_file)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (extra_ca_file.isEmpty())
        // The system's roots, left as the platform provides them: where it
        // fetches missing roots on demand (Windows), it keeps doing so.
        return tls;

    const QList<QSslCertificate> extra =
        QSslCertificate::fromPath(extra_ca_file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (!extra.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + QList<QSslCertificate>{extra.first()});
    return tls;
}
