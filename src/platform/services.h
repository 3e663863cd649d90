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

// What the game asks of a picture picker or a camera; a binding may pass it on or ignore it.
struct PictureRequest {
    int maxSize = 0;          // the longer side wanted, 0 for any
    std::string title;        // the picker's title
    std::string mimeType;     // the picker's type filter ("image/png")
    bool saveAsJpeg = false;  // the camera's file format
};
using PictureAnswer = std::function<void(std::optional<std::string> path)>;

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
    // Opens an address; false when it could not be (refused, or no opener on this desktop).
    virtual bool OpenAddress(const std::string& address) = 0;
    // The gallery and the camera. `done` gets the chosen file's path, or nullopt when the user
    // cancelled or there is no picture; the caller reads and checks the file itself.
    virtual void PickPicture(const PictureRequest& request, PictureAnswer done) = 0;
    virtual void CapturePicture(const PictureRequest& request, PictureAnswer done) = 0;
    // Answers the request that waits (the newest one; an older one was dropped when it came): a
    // dropped file on the desktop, the protocol's `pick`. False when none waits.
    bool AnswerPicture(std::optional<std::string> path) {
        PictureAnswer done = std::move(waitingPicture_);
        waitingPicture_ = nullptr;
        if (!done) return false;
        done(std::move(path));
        return true;
    }
    bool PictureWaiting() const { return waitingPicture_ != nullptr; }

protected:
    virtual void Buzz() = 0;
    // Holds `done` until AnswerPicture.
    void WaitForPicture(PictureAnswer done) { waitingPicture_ = std::move(done); }

private:
    PictureAnswer waitingPicture_;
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
