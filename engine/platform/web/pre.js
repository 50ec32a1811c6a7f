// Runs inside the program's loader, before the program starts: the page's address may turn
// pixman's vector paths off (?pixman-disable=sse2), so that a benchmark measures them against
// pixman's plain C paths in the same build.
Module.preRun = (Module.preRun || []).concat([function() {
    var m = /[?&]pixman-disable=([a-z0-9,]+)/.exec(location.search);
    if (m)
        ENV.PIXMAN_DISABLE = m[1];
}]);
