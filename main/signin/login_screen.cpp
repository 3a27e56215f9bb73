#include "app.h"

// First screen until the sign-in flow lands: the right size, themed and centred.
void App::_show_login()
{
    _clear();
    _login_closed = true;
    _set_screen_size(520, 640);
    _screen();
    _login_closed = false;
}
