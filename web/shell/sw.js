// The page's service worker: the page, its program and its assets are kept in a cache, so the
// game opens offline after its first visit. Online, each file is asked of the server first (so a
// new build is taken at once, the program and its assets always of one build) and the cache is
// brought up to date; offline the cached copy answers. The settings request and the packs are not
// cached: the game has its own answers for a missing network, and packs live in its storage.
'use strict';

const CACHE = 'vimalo-quiz-page';
const FILES = [
    './', 'index.html', 'quiz.css', 'host.js', 'quiz.js', 'quiz.wasm', 'quiz-assets.js',
    'quiz-assets.data'
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

function isPageFile(url) {
    if (url.origin !== self.location.origin)
        return false;
    const scope = new URL(self.registration.scope);
    if (!url.pathname.startsWith(scope.pathname))
        return false;
    const name = url.pathname.slice(scope.pathname.length);
    return name === '' || FILES.includes(name) || name === 'sw.js';
}

self.addEventListener('fetch', (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== 'GET' || !isPageFile(url))
        return;
    const key = url.pathname.endsWith('/') ? 'index.html' : url.pathname;
    event.respondWith(
        fetch(event.request)
            .then((response) => {
                if (response.ok) {
                    const copy = response.clone();
                    caches.open(CACHE).then(
                        (cache) =>
                            cache.put(key === 'index.html' ? 'index.html' : event.request, copy));
                }
                return response;
            })
            .catch(
                () => caches.open(CACHE).then(
                    (cache) => cache
                                   .match(
                                       key === 'index.html' ? 'index.html' : event.request,
                                       {ignoreSearch: true})
                                   .then((hit) => hit || Response.error()))));
});
