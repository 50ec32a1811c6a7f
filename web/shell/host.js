// The page's side of the game: the JavaScript host application (purchases, offers, rating, help
// and the exit question in HTML dialogs; sharing through the Web Share API or the clipboard), the
// Web Audio effects, the browser's events handed to the web driver, the loading bar, and
// window.quiz, through which tests and tools reach the automation commands.
//
// Sections: the loading bar; sound; the host's dialogs; sharing; the browser's events;
// window.quiz; offline.
'use strict';

(function() {
const canvas = document.getElementById('canvas');
const loading = document.getElementById('loading');
const fill = document.getElementById('loading-fill');
const loadingText = document.getElementById('loading-text');
const dialogs = document.getElementById('dialogs');
const toastBox = document.getElementById('toast');
const started = performance.now();
let ready = false;
let ended = false;

// --- the loading bar ---------------------------------------------------------------------------
// Emscripten reports the asset package's download as "Downloading data... (done/total)"; the
// bar shows it, then stays full until the first frame reaches the canvas.
function showProgress(fraction, text) {
    const percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
    fill.style.width = percent + '%';
    loading.setAttribute('aria-valuenow', String(percent));
    if (text)
        loadingText.textContent = text;
}

// --- sound -------------------------------------------------------------------------------------
// Effects are decoded once; the context stays suspended until the first touch, as browsers
// require, and what plays before it is dropped.
const audio = {
    context: null,
    master: null,
    buffers: new Map(),
    playing: new Map(),
    nextId: 1,
    played: [],
    ensure() {
        if (this.context)
            return this.context;
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return null;
        this.context = new Context();
        this.master = this.context.createGain();
        this.master.connect(this.context.destination);
        return this.context;
    },
    load(name, bytes) {
        const context = this.ensure();
        if (!context)
            return;
        context.decodeAudioData(bytes).then(
            (buffer) => this.buffers.set(name, buffer),
            (error) => console.warn('audio: ' + name + ' cannot be decoded', error));
    },
    unload(name) { this.buffers.delete(name); },
    play(name, loop, pitch, pan, gain) {
        this.played.push(name);
        const context = this.context;
        const buffer = this.buffers.get(name);
        if (!context || !buffer || context.state !== 'running')
            return 0;
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.loop = loop;
        source.playbackRate.value = pitch;
        const volume = context.createGain();
        volume.gain.value = gain;
        source.connect(volume);
        let out = volume;
        if (context.createStereoPanner) {
            const panner = context.createStereoPanner();
            panner.pan.value = pan;
            volume.connect(panner);
            out = panner;
        }
        out.connect(this.master);
        const id = this.nextId++;
        this.playing.set(id, source);
        source.onended = () => this.playing.delete(id);
        source.start();
        return id;
    },
    stop(id) {
        const ids = id < 0 ? Array.from(this.playing.keys()) : [id];
        for (const each of ids) {
            const source = this.playing.get(each);
            if (source)
                source.stop();
            this.playing.delete(each);
        }
    },
    volume(value) {
        if (this.master)
            this.master.gain.value = value;
    },
    unlock() {
        const context = this.ensure();
        if (context && context.state !== 'running')
            context.resume().catch(() => {});
    },
};

// --- the host's dialogs ------------------------------------------------------------------------
// One dialog at a time; a request that comes while one is open waits for it. The answer goes
// to the game when the player has chosen, outside the game's frame.
const queue = [];
let open = null;

function answer(code, choice) { Module._quiz_web_host_answer(code, choice); }

function pictureUrl(path) {
    try {
        const bytes = FS.readFile(path);
        return URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
    } catch (e) {
        return '';
    }
}

function button(text, className, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    if (className)
        b.className = className;
    b.addEventListener('click', onClick);
    return b;
}

function showNext() {
    if (open || queue.length === 0)
        return;
    const question = queue.shift();
    const backdrop = document.createElement('div');
    backdrop.className = 'backdrop';
    const panel = document.createElement('div');
    panel.className = 'panel';
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    const title = document.createElement('h2');
    title.textContent = question.title;
    const message = document.createElement('p');
    // The picture of a help request is shown, not named by its path.
    message.textContent = question.picture ?
        question.message.replace(/ \([^)]*quizgame\.png\)/, '') :
        question.message;
    panel.append(title, message);
    const urls = [];
    if (question.picture) {
        const url = pictureUrl(question.picture);
        if (url) {
            urls.push(url);
            const image = document.createElement('img');
            image.src = url;
            image.alt = 'The puzzle\'s picture';
            const extra = document.createElement('div');
            extra.className = 'extra';
            const download = document.createElement('a');
            download.className = 'button';
            download.href = url;
            download.download = 'quizgame.png';
            download.textContent = 'Download';
            extra.append(download, button('Share', '', () => sharePicture(question.picture)));
            panel.append(image, extra);
        }
    }
    const close = (choice) => {
        if (open !== entry)
            return;
        open = null;
        backdrop.remove();
        urls.forEach((url) => URL.revokeObjectURL(url));
        answer(question.code, choice);
        showNext();
    };
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    buttons.append(
        button(question.yes, 'yes', () => close(1)),
        button(question.no, 'second no', () => close(0)));
    panel.append(buttons);
    backdrop.append(panel);
    dialogs.append(backdrop);
    const entry = {question, close};
    open = entry;
}

const host = {
    ask(question) {
        // A request this host cannot carry out is answered "not done" on the page's next turn.
        if (!question.title) {
            setTimeout(() => answer(question.code, 0), 0);
            return;
        }
        queue.push(question);
        showNext();
    },
    notice(code) {},
    shareApp(channel) {
        const url = location.origin + location.pathname;
        share({title: 'Vimalo Quiz', text: 'Guess the pictures with me in Vimalo Quiz!', url});
    },
    isOpen() { return open !== null; },
    // The back key closes the open dialog as its second button would.
    back() {
        if (!open)
            return false;
        open.close(0);
        return true;
    },
};

// --- sharing -----------------------------------------------------------------------------------
function toast(text) {
    toastBox.textContent = text;
    toastBox.classList.add('shown');
    clearTimeout(toast.timer);
    toast.timer = setTimeout(() => toastBox.classList.remove('shown'), 2000);
}

function share(data) {
    if (navigator.share) {
        navigator.share(data).catch(() => {});
        return;
    }
    const text = data.text + ' ' + data.url;
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(() => toast('Link copied'), () => toast(text));
    } else {
        toast(text);
    }
}

function sharePicture(path) {
    let file = null;
    try {
        file = new File([FS.readFile(path)], 'quizgame.png', {type: 'image/png'});
    } catch (e) {
    }
    const data = {title: 'Vimalo Quiz', text: 'Can you guess this one?'};
    if (file && navigator.canShare && navigator.canShare({files: [file]})) {
        navigator.share({...data, files: [file]}).catch(() => {});
    } else {
        share({...data, url: location.origin + location.pathname});
    }
}

// --- the browser's events ----------------------------------------------------------------------
// Touch and mouse as the game's one finger: the first pointer down is followed until it lifts;
// other fingers are ignored meanwhile.
let pointer = null;
function sendPointer(kind, event) {
    const box = canvas.getBoundingClientRect();
    Module._quiz_web_pointer(
        kind, event.clientX - box.left, event.clientY - box.top, box.width, box.height);
}
canvas.addEventListener('pointerdown', (event) => {
    audio.unlock();
    if (!ready || pointer !== null || !event.isPrimary)
        return;
    pointer = event.pointerId;
    try {
        canvas.setPointerCapture(pointer);
    } catch (e) {
    }
    sendPointer(0, event);
    event.preventDefault();
});
canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId === pointer)
        sendPointer(1, event);
});
for (const [type, kind] of [['pointerup', 2], ['pointercancel', 3]]) {
    canvas.addEventListener(type, (event) => {
        if (event.pointerId !== pointer)
            return;
        pointer = null;
        sendPointer(kind, event);
    });
}
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

function back() {
    if (!ready || ended)
        return;
    if (!host.back())
        Module._quiz_web_back();
}
window.addEventListener('keydown', (event) => {
    if (event.key === 'Escape')
        event.preventDefault();
});
window.addEventListener('keyup', (event) => {
    if (event.key === 'Escape' && !event.repeat)
        back();
});
// The browser's back gesture: the page keeps one history entry of its own above the one it
// was opened at; going back from it is the back key, and the entry is put back.
history.replaceState({quiz: 'base'}, '');
history.pushState({quiz: 'game'}, '');
window.addEventListener('popstate', () => {
    if (ended)
        return;
    history.pushState({quiz: 'game'}, '');
    back();
});

document.addEventListener('visibilitychange', () => {
    if (ready)
        Module._quiz_web_visibility(document.visibilityState === 'visible' ? 1 : 0);
});
// A closing tab gets one more write of the storage (flushes already started one each).
window.addEventListener('pagehide', () => {
    if (ready)
        FS.syncfs(false, () => {});
});

let layoutPending = false;
function relayout() {
    if (!ready || layoutPending)
        return;
    layoutPending = true;
    requestAnimationFrame(() => {
        layoutPending = false;
        Module._quiz_web_layout();
    });
}
window.addEventListener('resize', relayout);
window.addEventListener('orientationchange', relayout);
if (window.ResizeObserver)
    new ResizeObserver(relayout).observe(canvas);

// --- the module --------------------------------------------------------------------------------
window.Module = {
    canvas,
    quizAudio: audio,
    quizHost: host,
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    setStatus(text) {
        const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
        if (m)
            showProgress(Number(m[1]) / Number(m[2]) * 0.9, 'Loading…');
        else if (text === '')
            showProgress(0.95, 'Starting…');
    },
    onRuntimeInitialized() {
        ready = true;
        showProgress(0.95, 'Starting…');
    },
    onFirstFrame() {
        showProgress(1, '');
        window.quiz.firstFrameMs = performance.now();
        window.quiz.firstFrameSinceScriptMs = performance.now() - started;
        loading.classList.add('done');
    },
    onGameEnded() {
        ended = true;
        loading.classList.remove('done');
        fill.parentElement.style.display = 'none';
        loadingText.textContent = 'Thanks for playing!';
    },
};

// --- the program and its assets ---------------------------------------------------------------
// The assets come as one preloaded package, or (?assets=files) each file fetched on its own before
// the program starts; the benchmark times the first frame both ways.
const params = new URLSearchParams(location.search);
function addScript(src) {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
    document.body.append(script);
}
function fetchEachAsset() {
    Module.addRunDependency('assets');
    fetch('assets.json')
        .then((r) => r.json())
        .then((names) => {
            let done = 0;
            return Promise.all(names.map(
                (name) => fetch('assets/' + name)
                              .then((r) => {
                                  if (!r.ok)
                                      throw new Error(name + ': HTTP ' + r.status);
                                  return r.arrayBuffer();
                              })
                              .then((bytes) => {
                                  const full = '/assets/' + name;
                                  FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
                                  FS.writeFile(full, new Uint8Array(bytes));
                                  showProgress(++done / names.length * 0.9, 'Loading…');
                              })));
        })
        .then(() => Module.removeRunDependency('assets'), (e) => {
            loadingText.textContent = 'The game could not be loaded';
            console.warn(e);
        });
}
// The program is built with WebAssembly's 128-bit vectors, which a browser from before them
// (Safari before 16.4, Chrome before 91) cannot compile: such a browser is told so instead of
// showing a loading bar that never ends. The probe is a function returning i8x16.popcnt of a
// splat, the smallest module that needs them.
const vectors = typeof WebAssembly === 'object' && WebAssembly.validate(new Uint8Array([
    0, 97, 115, 109, 1,  0, 0, 0, 1,  5, 1,   96, 0,   1,  123, 3,
    2, 1,  0,   10,  10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11
]));
Module.onAbort = () => {
    if (Module.quizLog)
        Module.quizLog.flush();
    loading.classList.remove('done');
    loadingText.textContent = 'The game could not be started';
};
if (!vectors) {
    loadingText.textContent = 'This browser is too old for the game: please update it';
    console.warn('web: this browser has no WebAssembly vectors (SIMD); the program is not loaded');
} else {
    if (params.get('assets') === 'files')
        Module.preRun = [fetchEachAsset];
    else
        addScript('quiz-assets.js');
    addScript('quiz.js');
}

// --- window.quiz -------------------------------------------------------------------------------
window.quiz = {
    firstFrameMs: null,
    // One automation command ("dump", "locate Play", "locate-letter A", "key back", "stats",
    // "host purchase 1", ...); the answer is a text (JSON for dump, locate and stats).
    command(line) {
        if (!ready)
            return 'error: the game has not started';
        return Module.ccall('quiz_web_command', 'string', ['string'], [String(line)]);
    },
    // The CSS pixel, relative to the page, of a frame pixel.
    toPage(point) {
        const box = canvas.getBoundingClientRect();
        return {
            x: box.left + point.x * box.width / canvas.width,
            y: box.top + point.y * box.height / canvas.height
        };
    },
    soundsPlayed: () => audio.played.slice(),
    soundsDecoded: () => Array.from(audio.buffers.keys()),
    audioState: () => audio.context ? audio.context.state : 'none',
    dialogOpen: () => host.isOpen(),
};

// --- offline -----------------------------------------------------------------------------------
if ('serviceWorker' in navigator && location.protocol.startsWith('http') &&
    !new URLSearchParams(location.search).has('no-offline')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline: ', e));
}
})();
