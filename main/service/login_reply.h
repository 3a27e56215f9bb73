#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reading the sign-in service's replies key by key. Replies are taken with
// QJsonValue::toObject(), so one that is not an object reads as empty.

// JSON truthiness: missing, null, false, zero, "" and empty containers are not true.
bool reply_truthy(const QJsonValue& value);

// A string as it is, a number as its digits (1234, not 1234.0); nothing for
// any other type, null or a missing key.
std::optional<QString> reply_text(const QJsonValue& value);

// Text for the status line: reply_text, true/false for booleans, compact JSON
// for arrays and objects, `fallback` when missing or null; outside text is
// cut and cleaned for a one-line label (clean_outside_text).
QString reply_display(const QJsonValue& value, const QString& fallback);

// Longest session id taken: it goes into every check's address, and real ones
// are a few dozen characters.
inline constexpr qsizetype MAX_SESSION_ID_CHARS = 256;

// The QR reply's `session_id` (a text, or a number's digits); nothing when it
// is missing, empty or longer than MAX_SESSION_ID_CHARS (a malformed reply).
std::optional<QString> session_id_of(const QJsonObject& reply);

// The name the screens greet the user by: the user record's `nickname` as
// reply_display shows it, "用户" when the record has none (or null).
QString nickname_of(const QJsonObject& user);
