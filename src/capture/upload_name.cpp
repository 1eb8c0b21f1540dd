/*
 * Joins the four text parts exactly as given, with no trimming or escaping, so an empty part still
 * leaves its underscores in place.
 */
#include "capture/upload_name.h"

namespace kestrum {

std::string upload_file_name(std::string_view players_id, std::string_view title,
                             std::string_view crew_ids, std::string_view user_name,
                             const LocalTime& now) {
  std::string name;
  name.append(players_id).append("_").append(title).append("_");
  name.append(crew_ids).append("_").append(user_name).append("_IMG");
  // Year 2024, month 0, weekday 1 and 9:05:07 append "202401957".
  for (int piece : {now.year, now.month, now.weekday, now.hours, now.minutes, now.seconds}) {
    name += std::to_string(piece);
  }
  return name + ".jpg";
}

}  // namespace kestrum
