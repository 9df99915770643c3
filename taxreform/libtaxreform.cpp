// The shared library takes the static core whole; its compiled-in images register when the
// library is loaded and unregister when it is unloaded (the resource object's own lifetime).
