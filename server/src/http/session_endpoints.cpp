// The start-up checks and the login.
#include "build_config.h"
#include "http/service.h"
#include "http/settings_keys.h"

namespace kestrum::server {
namespace {

// Settings that are not stored fall back to "yes" and to the version built into the server.
Reply checker(ServiceContext& ctx, const Call&) {
  KvAnswer answer;
  answer.add("filename", ctx.store.setting(kCheckFlagSetting).value_or("yes"));
  answer.add("kestrum", ctx.store.setting(kVersionSetting).value_or(build::kAppVersion));
  return kv_reply(answer);
}

// "no" signs the device's user out: set by the admin, or the account is gone.
Reply force_logout(ServiceContext& ctx, const Call& call) {
  // An id that is missing or malformed ends in "no", just as an unknown user does.
  const auto id = parse_id(call.query.get("contact"));
  const auto user = id ? ctx.store.user(*id) : std::nullopt;
  return kv_reply(KvAnswer().add("filename", user && !user->signed_out ? "yes" : "no"));
}

Reply access(ServiceContext& ctx, const Call& call) {
  const auto email = call.query.get("barName");
  const auto password = call.query.get("barPassword");
  // An absent field is answered before the login service is asked, so it counts as no failure and
  // carries no delay.
  if (!email || !password) return kv_reply(KvAnswer().add("filename", "no"));
  const auto outcome = ctx.login.login(*email, *password, call.query.get("onesignal").value_or(""),
                                       client_network(call.client));
  const auto& user = outcome.user;
  if (!user) {
    ctx.count(ServerEvent::kLoginFailure);
    // A lockout is counted on top of the failure, so the failure count includes these attempts.
    if (outcome.locked_out) ctx.count(ServerEvent::kLockout);
    Reply refused = kv_reply(KvAnswer().add("filename", "no"));
    refused.delay_ms = outcome.delay_ms;
    return refused;
  }
  ctx.count(ServerEvent::kLogin);
  KvAnswer answer;
  answer.add("filename", "yes");
  answer.add("username", user->name);
  answer.add("role", std::to_string(user->role));
  answer.add("idnum", std::to_string(user->id));
  Reply reply = kv_reply(answer);
  // The delay the login service chose applies to a success as well as to a refusal. It is only
  // noted in the reply here; the transport does the waiting.
  reply.delay_ms = outcome.delay_ms;
  return reply;
}

}  // namespace

void add_session_endpoints(EndpointTable& table) {
  table.emplace("checker.php", checker);
  table.emplace("force_logout.php", force_logout);
  table.emplace("access.php", access);
}

}  // namespace kestrum::server
