#pragma once

// Runs body (n) with n known to the compiler where it is the whole chunk's length: a block-level
// function whose loops run over a chunk of up to `whole` samples wraps its body in this, and for
// the common full chunk those loops then compile to a fixed number of vector steps, without the
// remainder passes and length checks a variable count brings. The other lengths take the general
// copy. Both copies do the same operations on each sample, so the bits are the same.
template <int whole, typename Body> [[gnu::always_inline]] inline void wholeOrPart (int n, Body&& body) noexcept
{
    if (n == whole)
        body (whole);
    else
        body (n);
}
