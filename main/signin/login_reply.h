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
// for arrays and objects, `fallback` when missing or null.
QString reply_display(const QJsonValue& value, const QString& fallback);

// The name the screens greet the user by: the user record's `nickname` as
// reply_display shows it, "用户" when the record has none (or null).
QString nickname_of(const QJsonObject& user);
