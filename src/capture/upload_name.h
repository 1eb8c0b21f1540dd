#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kestrum {

// The file name an upload is stored under: players id, title, crew ids and user name joined
// by "_", then "_IMG" and the local time as year, month from 0, weekday from Sunday 0,
// hours, minutes and seconds, each in decimal without leading zeros, then ".jpg". The time
// pieces are run together as the server's records expect them.
std::string upload_file_name(std::string_view players_id, std::string_view title,
                             std::string_view crew_ids, std::string_view user_name,
                             const LocalTime& now);

}  // namespace kestrum
