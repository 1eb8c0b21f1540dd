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
class MediaSource;
class Permissions;
class GestureHub;
class ImageLoader;
class AssetSource;

struct Platform {
  Clock& clock;
  Loop& loop;
  DebugLog& log;
  HttpClient& http;
  SecureStore& store;
  System& system;
  PushClient& push;
  // Photo sources, their permissions, and the transform gestures over the stage.
  MediaSource& camera;
  MediaSource& library;
  Permissions& permissions;
  GestureHub& gestures;
  // Pictures fetched from addresses or decoded from bytes, for image boxes and the camera.
  ImageLoader& images;
  // Where the artwork is found.
  const AssetSource& assets;
};

}  // namespace kestrum
