/*
 * Reads loosely typed JSON replies into truth values, text and session ids. reply_text handles
 * strings and numbers and is the base for the rest: reply_display adds the other types and the
 * cleaning, session_id_of the length checks.
 */
#include "service/login_reply.h"

#include "runtime/outside_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

bool reply_truthy(const QJsonValue& value)
{
    // Only emptiness counts for a string, so "0" and "false" are true.
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0.0;
    case QJsonValue::String: return !value.toString().isEmpty();
    case QJsonValue::Array: return !value.toArray().isEmpty();
    case QJsonValue::Object: return !value.toObject().isEmpty();
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return false;
}

std::optional<QString> reply_text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // Below 2^53 a double holds whole numbers exactly and the cast to qint64 fits: 1234.0
        // gives "1234", while 0.5 goes on to the shortest form, "0.5".
        const double number = value.toDouble();
        // Whole numbers as plain digits (1000000, not 1e+06); others at their shortest.
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

QString reply_display(const QJsonValue& value, const QString& fallback)
{
    // An empty string is text too, so it is shown empty and the fallback is not used.
    if (auto text = reply_text(value))
        return clean_outside_text(*text);
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return clean_outside_text(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return clean_outside_text(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    default: return fallback;
    }
}

std::optional<QString> session_id_of(const QJsonObject& reply)
{
    // Taken through reply_text, not reply_display, because cutting or replacing characters would
    // change the id.
    auto session = reply_text(reply.value(QLatin1StringView("session_id")));
    if (!session || session->isEmpty() || session->size() > MAX_SESSION_ID_CHARS)
        return std::nullopt;
    return session;
}

QString nickname_of(const QJsonObject& user)
{
    return reply_display(user.value(QLatin1StringView("nickname")), QStringLiteral("用户"));
}
