// What the app sends in: one value of the sales and stock page, and photos.
#include <algorithm>

#include "http/project_facts.h"
#include "http/service.h"
#include "photos/jpeg_check.h"
#include "photos/photo_digest.h"

namespace kestrum::server {
namespace {

constexpr size_t kMaxValueBytes = 4000;

Reply refused(int status, const char* why) {
  return kv_reply(KvAnswer().add("status", "no").add("reason", why), status);
}

bool list_kind(const std::string& kind) {
  return kind == "sales" || kind == "sku" || kind == "race";
}

bool single_kind(const std::string& kind) {
  return kind == "pax" || kind == "reject" || kind == "promotion" || kind == "feedback";
}

// The one value a row sends, saved under the day, the row kind and (for the item rows)
// the item's title. Refusals answer an error status so that the app does not show the
// row as saved.
Reply update_quantity(ServiceContext& ctx, const Call& call) {
  const auto kind = call.query.get("status");
  const auto quantity = call.query.get("quantity");
  const auto user_id = parse_id(call.query.get("idName"));
  const auto day_key = call.query.get("days");
  const auto project_id = parse_id(call.query.get("projectid"));
  if (!kind || !quantity || !user_id || !day_key || !project_id) {
    return refused(400, "missing field");
  }
  if (!list_kind(*kind) && !single_kind(*kind)) return refused(400, "unknown row kind");
  if (quantity->size() > kMaxValueBytes) return refused(400, "value too long");
  const auto project = ctx.store.project(*project_id);
  const auto user = ctx.store.user(*user_id);
  if (!project || !user) return refused(404, "no such project or user");
  // Clients (role 2) read the figures; the crew and moderators enter them.
  if (user->role == 2 || !ctx.store.assigned(*user_id, *project_id)) {
    return refused(403, "not on this project");
  }
  const CivilDate today = local_date(ctx.clock.now_ms());
  const ProjectFacts facts = project_facts(ctx.store, *project, today);
  const auto day = CivilDate::parse_key(*day_key);
  if (!day || std::find(facts.days.begin(), facts.days.end(), *day) == facts.days.end()) {
    return refused(400, "not a day of this project");
  }
  std::string title;
  if (list_kind(*kind)) {
    // A "," would split the value into two pieces of the list it is stored in.
    if (quantity->find(',') != std::string::npos) return refused(400, "value holds a comma");
    title = call.query.get("titleName").value_or("");
    const ItemKind wanted = *kind == "race" ? ItemKind::kRace : ItemKind::kStock;
    const auto items = ctx.store.items(*project_id);
    const bool known = std::any_of(items.begin(), items.end(), [&](const ItemRecord& item) {
      return item.kind == wanted && item.title == title;
    });
    if (!known) return refused(400, "no such item");
  }
  const auto form = FormFields::parse(call.body);
  const std::string crew_code = form ? form->get("cd").value_or("") : std::string();
  DayValueUpdate update{*project_id, {day->key(), *kind, title, *quantity},
                        *user_id,    user->name,
                        crew_code,   ctx.clock.now_ms()};
  if (!ctx.store.save_day_value(update)) {
    ctx.count(ServerEvent::kDatabaseError);
    return refused(500, "not saved");
  }
  return kv_reply(KvAnswer().add("status", "yes"));
}

// An upload whose answer was lost is sent again with the same bytes (under another file
// name, which holds the send time): it is answered as stored, and stored once.
Reply stored_once(ServiceContext& ctx, const PhotoRecord& photo) {
  if (ctx.log) {
    const std::string who =
        photo.kind == PhotoKind::kGallery ? "photos" : std::to_string(photo.user_id.value_or(0));
    ctx.log("upload retry recognised: user " + who + " project " +
            std::to_string(photo.project_id) + " digest " + photo.digest.substr(0, 8));
  }
  return kv_reply(KvAnswer().add("status", "yes"));
}

// A JPEG body becomes a check-in of the user named by `user_id`, or a gallery photo when
// that is "photos". The file name is the server's own; `barName` is only a label.
Reply upload(ServiceContext& ctx, const Call& call) {
  const auto project_id = parse_id(call.query.get("project_id"));
  const auto who = call.query.get("user_id");
  if (!project_id || !who || who->empty()) return refused(400, "missing field");
  if (call.body.size() > kMaxPhotoBytes) return refused(413, "photo too large");
  const auto project = ctx.store.project(*project_id);
  if (!project) return refused(404, "no such project");
  PhotoRecord photo;
  photo.project_id = *project_id;
  photo.label = call.query.get("barName").value_or("").substr(0, 255);
  photo.crew_code = call.query.get("cd").value_or("").substr(0, 255);
  photo.players_id = call.query.get("pd").value_or("").substr(0, 255);
  photo.created_ms = ctx.clock.now_ms();
  photo.day_key = local_date(photo.created_ms).key();
  if (*who == "photos") {
    photo.kind = PhotoKind::kGallery;
  } else {
    const auto user_id = parse_id(who);
    if (!user_id || !ctx.store.user(*user_id)) return refused(404, "no such user");
    if (!ctx.store.assigned(*user_id, *project_id)) return refused(403, "not on this project");
    // A check-in belongs to a day of the project; on any other day it would never show.
    const CivilDate today = local_date(photo.created_ms);
    const auto days = project_facts(ctx.store, *project, today).days;
    if (std::find(days.begin(), days.end(), today) == days.end()) {
      return refused(409, "the project does not run today");
    }
    photo.kind = PhotoKind::kCheckin;
    photo.user_id = *user_id;
  }
  // Bytes already stored under this key passed the picture check when they came first.
  photo.digest = photo_digest(call.body);
  if (ctx.store.photo_key_taken(photo)) return stored_once(ctx, photo);
  switch (check_jpeg(call.body)) {
    case JpegVerdict::kTooLarge:
      return refused(413, "photo too large");
    case JpegVerdict::kNotJpeg:
      return refused(415, "not a JPEG picture");
    case JpegVerdict::kValid:
      break;
  }
  const auto file = ctx.photos.save(call.body);
  if (!file) return refused(500, "not stored");
  photo.file = *file;
  switch (ctx.store.add_photo(photo)) {
    case PhotoAdded::kAdded:
      return kv_reply(KvAnswer().add("status", "yes"));
    case PhotoAdded::kAlreadyStored:
      // The same bytes under the same key, recorded while these were being checked.
      ctx.photos.remove(*file);
      return stored_once(ctx, photo);
    case PhotoAdded::kFailed:
      break;
  }
  ctx.photos.remove(*file);
  ctx.count(ServerEvent::kDatabaseError);
  return refused(500, "not recorded");
}

}  // namespace

void add_entry_endpoints(EndpointTable& table) {
  table.emplace("update_quantity.php", update_quantity);
  table.emplace("upload-multipart-v2.php", upload);
}

}  // namespace kestrum::server
