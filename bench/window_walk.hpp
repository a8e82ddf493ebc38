// A window on the bench's X display scrolled as a user scrolls it: the pointer moved over a
// spot and the wheel turned notch by notch through the X server's test extension, and the
// screen read back to tell when what it shows has stopped moving. Nothing in the program is
// asked: the walk sees only what a user would.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// Xlib's names that other headers use for their own.
#undef Status
#undef None
#undef Bool

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench_util.hpp"

namespace tarvion::bench {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// What one walk to the bottom took.
struct Walked {
  long notches = 0;
  int bursts = 0;
  double seconds = 0;
  bool stopped = false;  // the screen stopped moving under the wheel (else the time ran out)
  int blank = 0;         // bursts after which the list showed no rows for the whole wait
  bool stuck = false;    // three such bursts in a row ended the walk
};

class XPointer {
 public:
  explicit XPointer(const char* display) : d_(XOpenDisplay(display)) {}
  ~XPointer() {
    if (d_) XCloseDisplay(d_);
  }
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  bool ok() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return d_ && XTestQueryExtension(d_, &event, &error, &major, &minor);
  }

  void point_at(int x, int y) {
    XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, 0);
    XSync(d_, False);
  }

  // The left button pressed and let go at (x, y).
  void click(int x, int y) {
    point_at(x, y);
    XTestFakeButtonEvent(d_, 1, True, 0);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
  }

  // `notches` turns of the wheel towards the bottom (X button 5), as fast as the server takes them.
  void wheel_down(int notches) {
    for (int i = 0; i < notches; ++i) {
      XTestFakeButtonEvent(d_, 5, True, 0);
      XTestFakeButtonEvent(d_, 5, False, 0);
    }
    XSync(d_, False);
  }

  // What `r` shows: a hash of its pixels (FNV-1a over the image's bytes; 0 when the grab
  // failed), and whether any of them is as dark as text (a list scrolled into rows it has not
  // drawn yet shows only its background).
  struct Seen {
    uint64_t hash = 0;
    bool text = false;
  };
  Seen look(const ScreenRect& r) {
    const Image image = grab(r);
    XImage* img = image.get();
    if (!img) return {};
    Seen seen{1469598103934665603ULL, false};
    const auto* bytes = reinterpret_cast<const unsigned char*>(img->data);
    const long n = static_cast<long>(img->bytes_per_line) * img->height;
    for (long i = 0; i < n; ++i) seen.hash = (seen.hash ^ bytes[i]) * 1099511628211ULL;
    for (int y = 0; y < r.height && !seen.text; ++y)
      for (int x = 0; x < r.width && !seen.text; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        seen.text = ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) < 3 * 96;
      }
    return seen;
  }

  // What `r` shows once it has text and two grabs `gap` apart agree (at most `most`): the page
  // has drawn what the last scroll asked of it. `waited` gets the milliseconds until then.
  Seen settled(const ScreenRect& r, std::chrono::milliseconds gap = std::chrono::milliseconds(120),
               std::chrono::milliseconds most = std::chrono::seconds(10), double* waited = nullptr) {
    const auto t = Clock::now();
    Seen last = look(r);
    for (;;) {
      std::this_thread::sleep_for(gap);
      const Seen now = look(r);
      if ((now.text && now.hash == last.hash) || Clock::now() - t > most) {
        if (waited) *waited = ms_since(t) - static_cast<double>(gap.count());
        return now;
      }
      last = now;
    }
  }

  // Turns the wheel over `list` in bursts of `per_burst` notches, each drawn before the next,
  // until three bursts in a row leave the list's rows as they were (its end: the wheel moves
  // nothing more), three in a row leave it without rows (stuck), or `limit` has passed.
  // `drawn_ms` gets, for each burst, how long the list took to stand still with rows shown.
  Walked walk_to_bottom(const ScreenRect& list, int per_burst, std::chrono::seconds limit,
                        std::vector<double>& drawn_ms) {
    Walked w;
    point_at(list.x + list.width / 2, list.y + list.height / 2);
    const auto t = Clock::now();
    uint64_t before = settled(list).hash;
    for (int unchanged = 0, blank = 0; unchanged < 3;) {
      if (blank == 3) w.stuck = true;
      if (w.stuck || Clock::now() - t > limit) return w.seconds = ms_since(t) / 1000, w;
      wheel_down(per_burst);
      w.notches += per_burst;
      ++w.bursts;
      double waited = 0;
      const Seen now = settled(list, std::chrono::milliseconds(120), std::chrono::seconds(10), &waited);
      drawn_ms.push_back(waited);
      blank = now.text ? 0 : blank + 1;
      w.blank += now.text ? 0 : 1;
      unchanged = now.text && now.hash == before ? unchanged + 1 : 0;
      before = now.hash;
      if (w.bursts % 500 == 0)
        std::fprintf(stderr, "  … %d bursts, %ld notches, %.0f s\n", w.bursts, w.notches, ms_since(t) / 1000);
    }
    w.stopped = true;
    w.seconds = ms_since(t) / 1000;
    return w;
  }

  // The window's pixels in `r` written as a binary PPM, to see where things are.
  bool save(const ScreenRect& r, const char* path) {
    const Image image = grab(r);
    XImage* img = image.get();
    if (!img) return false;
    std::FILE* f = std::fopen(path, "wb");
    if (f) {
      std::fprintf(f, "P6\n%d %d\n255\n", r.width, r.height);
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          const unsigned long p = XGetPixel(img, x, y);
          const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p)};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
    return f != nullptr;
  }

 private:
  struct ImageFree {
    void operator()(XImage* img) const { XDestroyImage(img); }
  };
  using Image = std::unique_ptr<XImage, ImageFree>;

  // The screen's pixels in `r` (null when the grab failed).
  Image grab(const ScreenRect& r) {
    return Image(XGetImage(d_, DefaultRootWindow(d_), r.x, r.y, static_cast<unsigned>(r.width),
                           static_cast<unsigned>(r.height), AllPlanes, ZPixmap));
  }

  Display* d_;
};

}  // namespace tarvion::bench
