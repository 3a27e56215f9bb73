#pragma once

// What a sign-in status line says, for the screen to pick its colour.
enum class SignInStatus {
    working,    // a request is out
    prompt,     // the code is shown: the user acts next
    warning,    // the code cannot be drawn; the sign-in goes on
    failure,    // the request failed or the code expired: the refresh button starts over
    signed_in,  // confirmed
};
