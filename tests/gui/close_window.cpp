// Asks the visible top-level windows of a process to close the way a window manager does: a
// WM_DELETE_WINDOW client message. Xvfb has no window manager to do it.
// Usage: vost_close_window <pid>   (exit status 0 when at least one window was asked)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Returns the process id the window's client stored on it, or -1 when there is no such property or
// it has another shape.
long window_pid(Display* display, Window window, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Success alone proves little: the call also succeeds for a missing property and then reports
    // the type None. That is why type, format and count are checked before the data is read.
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        // Xlib hands out items of format 32 as an array of long, even where a long has 64 bits, so
        // the cast must be to long and not to a 32-bit type.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

bool accepts_delete(Display* display, Window window, Atom delete_atom) {
    Atom* protocols = nullptr;
    int count = 0;
    // A zero result means the window has no protocol list, and there is nothing to free.
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == delete_atom;
    XFree(protocols);
    return found;
}

// Walks the tree depth first and puts each window before its children. When the query fails the
// window itself is still in the list, just without its children.
void collect(Display* display, Window window, std::vector<Window>& out) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    out.push_back(window);
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        collect(display, children[i], out);
    if (children != nullptr)
        XFree(children);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pid>\n", argv[0]);
        return 2;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // False makes the server create a name it does not know yet, so the atoms are usable even if
    // no client has set these properties.
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);

    std::vector<Window> windows;
    collect(display, DefaultRootWindow(display), windows);
    int asked = 0;
    for (Window w : windows) {
        XWindowAttributes attributes;
        // IsViewable demands that all ancestors are mapped too, so a mapped window inside a hidden
        // one is passed over.
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable)
            continue;
        // The walk finds windows at every depth. The process id and the protocol list narrow them
        // to those that belong to the process and understand the request.
        if (window_pid(display, w, pid_atom) != pid || !accepts_delete(display, w, delete_atom))
            continue;
        XEvent event{};
        // The form such a request has by convention: the message type is WM_PROTOCOLS, and the
        // first data item names the protocol meant, here the delete atom, followed by a time.
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = protocols_atom;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(delete_atom);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server sends the event to the client that created the
        // window, whatever events it has selected.
        XSendEvent(display, w, False, NoEventMask, &event);
        ++asked;
    }
    XFlush(display);
    XCloseDisplay(display);
    if (asked == 0)
        std::fprintf(stderr, "no visible window of process %ld\n", pid);
    // Status 1 means that no window was asked, while 2 is kept for wrong usage or a missing
    // display.
    return asked > 0 ? 0 : 1;
}
