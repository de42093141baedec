// Watches an X display for a top-level window of a given title becoming
// visible, as a person would see it: mapped, and every ancestor mapped too.
#pragma once

struct _XDisplay;   // Xlib's display; its headers stay out of Qt's way

class WindowWatch {
public:
    explicit WindowWatch(const char* display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    bool isVisible(const char* title) const;
    // Whether a window manager has announced itself on the display.
    bool hasWindowManager() const;

private:
    bool viewableNamed(unsigned long window, const char* title) const;

    _XDisplay* m_display;
};
