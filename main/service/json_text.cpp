#include "service/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray json_text(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: written as the one element of an array, brackets taken off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> parse_json(const QByteArray& text, QString* error)
{
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse_error);
    if (parse_error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return QJsonValue(document.object());
        return QJsonValue(document.array());
    }
    // The reader refuses a bare scalar at the top; read it as the only element
    // of an array. Text that is not exactly one value keeps the first fault.
    QJsonParseError wrapped_error;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &wrapped_error);
    if (wrapped_error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    if (error)
        *error = parse_error.errorString();
    return std::nullopt;
}
