#pragma once

#include "Database.h"

#include <QString>
#include <optional>

// How many days of photos a site keeps when config.ini says nothing: a year of weighings can still be looked into.
inline constexpr int kDefaultKeepDays = 365;

// The days of photos to keep as text gives them (--days N, or keep_days of [photos] in config.ini, which where
// names): a whole number from 1 to 36500. Says on stderr why not and gives nothing otherwise.
std::optional<int> KeepDays(const QString& text, const QString& where);

// vykdb purge-photos [--days N]: removes the photos of weighings taken more than days days ago, in one transaction,
// each in the audit as removed by the system user who ran it, so that vykdb verify knows they went by the program's
// hand. Says how many went, and writes it into the log. Exit status 0 done (also when none was that old), 1 failed
// (nothing removed).
int PurgeOldPhotos(const TDatabaseSettings& settings, int days);
