#pragma once
// Every service the app asks of the device, handed to the root at construction. The
// program that hosts the app (desktop, driver, tests) owns the services and outlives it.

namespace kestrum {

class Clock;
class Loop;
class DebugLog;
class HttpClient;
class SecureStore;
class System;
class PushClient;

struct Platform {
  Clock& clock;
  Loop& loop;
  DebugLog& log;
  HttpClient& http;
  SecureStore& store;
  System& system;
  PushClient& push;
};

}  // namespace kestrum
