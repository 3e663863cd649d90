#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/picture.h"

namespace fh {

class Audio;
class HttpClient;
class KeyValueStore;
class Random;
class Renderer;
class Resources;
class Settings;
class WallClock;

// Device and application facts and the phone-like services a desktop or a test stands in for.
class Device {
public:
    virtual ~Device() = default;
    virtual std::string DeviceName() const = 0;
    virtual int PlatformNumber() const = 0;
    bool IsReachable() const { return reachable_; }
    virtual void SetReachable(bool reachable) { reachable_ = reachable; }

    // Buzzes the device; every call is counted (the automation snapshot's "vibrations").
    void Vibrate() {
        ++vibrations_;
        Buzz();
    }
    int Vibrations() const { return vibrations_; }
    // The share sheet; `done` gets the result text ("shared", "cancelled", ...).
    virtual void Share(const std::string& text, std::function<void(const std::string&)> done) = 0;
    // Opens an address that the opener policy allowed.
    virtual void OpenAddress(const std::string& address) = 0;
    // The gallery and the camera; `done` gets nullopt when there is no picture.
    virtual void PickPicture(std::function<void(std::optional<Picture>)> done) = 0;
    virtual void CapturePicture(std::function<void(std::optional<Picture>)> done) = 0;

protected:
    virtual void Buzz() = 0;

private:
    bool reachable_ = true;
    int vibrations_ = 0;
};

// Everything the game reaches outside itself, as the binding provides it. Pointers are never
// null once the binding has started the runtime.
class Services {
public:
    KeyValueStore* store = nullptr;
    Settings* settings = nullptr;
    WallClock* clock = nullptr;
    HttpClient* http = nullptr;
    Audio* audio = nullptr;
    Device* device = nullptr;
    Renderer* renderer = nullptr;  // for text measures and screen captures
    Resources* resources = nullptr;
    Random* random = nullptr;
};

}  // namespace fh
