#pragma once

// Small widget helpers of the e-learning windows.

#include <QString>
#include <QVariantMap>

namespace kv::core {
class PickCombo;
}

namespace kv::elearning {

// Fills a keyed combo from "SELECT key, text …" (read in the session's list
// transaction); the chosen key is kept when it is still there.
void FillKeyedCombo(kv::core::PickCombo* combo, const QString& sql, const QVariantMap& params = {});

} // namespace kv::elearning
