// The keyboard on an X server without a window manager (see KeyboardTaker).
// Apart from the presenter: the X library's names (None, Window, Status)
// would clash with the platform's own.

#include "platform/backend/BackendInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <memory>

namespace qplat::backend {

namespace {

// The X library is the one SDL loaded for its driver, its calls looked up by
// name as SDL does.
class X11KeyboardTaker : public KeyboardTaker {
public:
    explicit X11KeyboardTaker(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        void* x = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        auto call = [x](const char* name, auto type) {
            return reinterpret_cast<decltype(type)>(::dlsym(x ? x : RTLD_DEFAULT, name));
        };
        focus_ = call("XGetInputFocus", focus_);
        atom_ = call("XInternAtom", atom_);
        property_ = call("XGetWindowProperty", property_);
        free_ = call("XFree", free_);
        if (x) ::dlclose(x);  // SDL keeps it loaded
        if (focus_ && atom_ && property_ && free_) display_ = info.info.x11.display;
    }
    bool Unowned() const override
    {
        if (!display_) return false;
        Window focus = None, root = DefaultRootWindow(display_);
        int revert = 0;
        focus_(display_, &focus, &revert);
        if (focus != None && focus != PointerRoot && focus != root) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int read = property_(display_, root, atom_(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                   AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) free_(data);
        return read == Success && type == None;
    }

private:
    Display* display_ = nullptr;
    int (*focus_)(Display*, Window*, int*) = nullptr;
    Atom (*atom_)(Display*, const char*, Bool) = nullptr;
    int (*property_)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
    int (*free_)(void*) = nullptr;
};

}  // namespace

std::unique_ptr<KeyboardTaker> MakeKeyboardTaker(SDL_Window* window)
{
    return std::make_unique<X11KeyboardTaker>(window);
}

}  // namespace qplat::backend
