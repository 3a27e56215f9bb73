#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// JSON text of any value, top-level scalars included (QJsonDocument only
// handles objects and arrays).

// Compact UTF-8 text of `value`.
QByteArray json_text(const QJsonValue& value);

// The value that `text` holds as a whole, or nothing with the reader's
// description of the fault in `error`. Invalid UTF-8 is a fault.
std::optional<QJsonValue> parse_json(const QByteArray& text, QString* error);
