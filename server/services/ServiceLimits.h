// What one request of a client may hand the services, and what one user may keep on the server,
// in one place. The services refuse more with a plain message before the database sees it.
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace ServiceLimits {

// Characters of any one text a request carries (a parameter, or a text inside a record, an
// array or a variant): above the longest a client may rightly send, a condition in terms at
// DAConditionLimits (its XML stays under 2 Mi characters however its values are escaped), and
// far above an event's notes or a list of ten thousand keys; well below the request limit.
constexpr qsizetype kMaxText = qsizetype(4) << 20;

// A user's own store: the program id and name each layout and setting is kept under, and a
// setting's value (the client's longest are mail addresses and server names).
constexpr qsizetype kMaxStoreName = 255;
constexpr qsizetype kMaxSettingValue = 4096;

// A layout is a grid's column state: some 90 bytes and 20 a column (measured: 491 bytes for a
// grid of 20 columns). A layout may take two thousand times that, a user's layouts together the
// largest thirty-two times over.
constexpr std::size_t kMaxLayoutBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxLayoutBytesPerUser = std::size_t(16) << 20;
constexpr int kMaxLayoutsPerUser = 1000;

// The key-value settings of a user (a few dozen short rows in practice), counted as the bytes of
// program id, key and value.
constexpr std::size_t kMaxSettingsBytesPerUser = std::size_t(1) << 20;
constexpr int kMaxSettingsPerUser = 2000;

} // namespace ServiceLimits
