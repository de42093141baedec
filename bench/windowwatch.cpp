// Walks the display's window tree with Xlib; no server-side state is kept.
#include "windowwatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

WindowWatch::WindowWatch(const char* display) : m_display(XOpenDisplay(display))
{
    // Windows come and go while the tree is walked; a vanished one is simply
    // not the one looked for.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

WindowWatch::~WindowWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool WindowWatch::isVisible(const char* title) const
{
    return viewableNamed(DefaultRootWindow(m_display), title);
}

bool WindowWatch::hasWindowManager() const
{
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, AnyPropertyType, &type, &format,
                       &count, &after, &value);
    const bool found = value && count > 0;
    if (value)
        XFree(value);
    return found;
}

bool WindowWatch::viewableNamed(unsigned long window, const char* title) const
{
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        found = XFetchName(m_display, children[i], &name) && name && std::strcmp(name, title) == 0;
        if (name)
            XFree(name);
        found = found || viewableNamed(children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}
