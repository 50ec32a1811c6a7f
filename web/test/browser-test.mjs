// The browser test: the web build in Debian's chromium as a phone (390 x 844 CSS px, device
// pixel ratio 3, touch), played through touch events only, with the content server serving the
// page, the settings and the example pack on 127.0.0.1.
//
//   node web/test/browser-test.mjs --site build/web/site [--shots DIR] [--native QUIZGAME]
//
// With --shots the pictures are kept in DIR; without, they go to a temporary folder removed at
// the end. With --native, the native game (headless) draws the level list at the canvas's size
// and the page's pixels are compared with its. Prints one line per step and "N passed, N failed"
// at the end; exits 1 on a failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { GamePage, argument, launch, phone, startServer } from "./browser.mjs";

const site = path.resolve(argument("--site", "build/web/site"));
const native = argument("--native", "");
const keep = argument("--shots", "");
const shots = keep ? path.resolve(keep) : fs.mkdtempSync(path.join(os.tmpdir(), "quiz-web-"));
fs.mkdirSync(shots, { recursive: true });

// Every text shown on screen in a dump's node tree.
function shownTexts(node, out = []) {
  if (!node.visible) return out;
  if (node.text) out.push(node.text);
  for (const child of node.children) shownTexts(child, out);
  return out;
}

// The host's notice that a puzzle was solved (request 24).
const isSolvedNotice = (call) => call.method === "onSetTypeCall" && call.arg === 24;

// The game's canvas as RGBA bytes, reduced to a digest (FNV-1a over the pixels).
const canvasDigest = (page) => page.evaluate(() => {
  const c = document.getElementById("canvas");
  const words = new Uint32Array(c.getContext("2d").getImageData(0, 0, c.width, c.height).data.buffer);
  let h = 2166136261;
  for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], 16777619) >>> 0;
  return h;
});

// Records what the fade's overlay shows from now on: its opacity and size at each change, or -1
// once it is hidden.
// The overlay's first picture is also compared with the game's canvas as it was when the watch
// began: the share of pixels more than 8 away in a channel (the menu moves a little meanwhile).
const watchFade = (page) => page.evaluate(() => {
  window.__fade = [];
  const overlay = document.getElementById("fade");
  const game = document.getElementById("canvas");
  const pixels = (c) => c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const before = pixels(game);
  new MutationObserver(() => {
    const shown = overlay.style.display !== "none";
    if (shown && window.__fadeFirstDiffers === undefined) {
      const first = pixels(overlay);
      let differ = 0;
      for (let i = 0; i < first.length; i += 4) {
        if (Math.max(Math.abs(first[i] - before[i]), Math.abs(first[i + 1] - before[i + 1]),
                     Math.abs(first[i + 2] - before[i + 2])) > 8) ++differ;
      }
      window.__fadeFirstDiffers = first.length === before.length ? differ / (first.length / 4) : 1;
    }
    window.__fade.push(shown ? { opacity: Number(overlay.style.opacity), size: overlay.width + "x" + overlay.height }
                             : { hidden: true });
  }).observe(overlay, { attributes: true, attributeFilter: ["style"] });
});
const fadeSeen = (page) => page.evaluate(() => window.__fade);

// How far the game's canvas is from a PNG of the same size: the largest channel difference and
// the pixels more than 2 away.
function canvasAgainst(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                            { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const game = document.getElementById("canvas");
    const w = game.width, h = game.height;
    if (picture.width !== w || picture.height !== h) return { size: picture.width + "x" + picture.height };
    const other = new OffscreenCanvas(w, h).getContext("2d");
    other.drawImage(picture, 0, 0);
    const a = other.getImageData(0, 0, w, h).data;
    const b = game.getContext("2d").getImageData(0, 0, w, h).data;
    let max = 0, over = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d > max) max = d;
      if (d > 2) over++;
    }
    return { max, over };
  }, fs.readFileSync(png).toString("base64"));
}

// The native game, headless at a frame size, through an automation script; the screenshot's path
// or null (with the reason printed).
function nativeShot(program, frame, commands, png) {
  const run = spawnSync(program, ["--headless", "--frame", frame, "--script", "-"],
                        { input: [...commands, "screenshot " + png, "quit"].join("\n") + "\n",
                          encoding: "utf8", timeout: 120000 });
  if (fs.existsSync(png)) return png;
  console.log("the native game drew no screenshot: " + (run.error || run.stderr || run.stdout));
  return null;
}

let passed = 0, failed = 0;
function check(what, ok, detail = "") {
  if (ok) passed++; else failed++;
  console.log((ok ? "ok   " : "FAIL ") + what + (detail ? " (" + detail + ")" : ""));
}

// The pack arrives at about 300 KB a second, so that its progress dialog is seen to move.
const server = await startServer(site, ["--rate", "300000"]);
const browser = await launch();
const errors = [];
try {
  const context = await browser.newContext(phone);
  let page = await context.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  let game = new GamePage(page);
  const shot = (name) => page.screenshot({ path: path.join(shots, name) });

  // --- a new player: the menu, level 1, the first puzzle by touch ---------------------------------
  await page.goto(server.url + "?no-offline");
  const firstFrame = await game.firstFrame();
  const loadingGone = await page.evaluate(() => document.getElementById("loading").classList.contains("done"));
  check("the page shows its first frame and drops the loading bar", loadingGone,
        Math.round(firstFrame) + " ms");
  const stats = await game.stats();
  check("the canvas is the CSS size times the capped pixel ratio",
        stats.frameWidth === 780 && stats.frameHeight === 1688 && stats.pixelRatio === 2,
        stats.frameWidth + "x" + stats.frameHeight);
  await page.waitForTimeout(500);
  await shot("web_main_menu.png");

  // The page hidden is the game in the background: the menu's pulsing button stops drawing, and
  // draws again once the page is shown.
  const setVisibility = (state) => page.evaluate((s) => {
    Object.defineProperty(document, "visibilityState", { value: s, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, state);
  await setVisibility("hidden");
  const hiddenFrom = (await game.stats()).framesShown;
  await page.waitForTimeout(600);
  const hiddenTo = (await game.stats()).framesShown;
  await setVisibility("visible");
  await page.waitForTimeout(600);
  const shownTo = (await game.stats()).framesShown;
  check("a hidden page draws nothing and draws again when shown",
        hiddenTo === hiddenFrom && shownTo > hiddenTo,
        (hiddenTo - hiddenFrom) + " frames hidden, " + (shownTo - hiddenTo) + " shown");

  // The cross-fade into the level list is shown by the page: the menu's picture on the overlay
  // canvas, its opacity falling frame by frame, the overlay gone once the fade is over.
  await watchFade(page);
  await game.tapText("Play");
  await game.until("the level list", () => game.dump(), (d) => d.scene === 200);
  // A level list at rest draws nothing: no frame reaches the canvas.
  await page.waitForTimeout(1200);
  const before = await game.stats();
  await page.waitForTimeout(500);
  const after = await game.stats();
  check("a frame in which nothing changed draws nothing", after.framesShown === before.framesShown,
        (after.framesShown - before.framesShown) + " frames shown in 0.5 s");
  const fade = await fadeSeen(page);
  const shown = fade.filter((f) => !f.hidden).map((f) => f.opacity);
  check("the page fades the menu out over the level list and then hides the fade",
        shown.filter((o) => o > 0 && o < 1).length >= 3 &&
        shown.every((o, i) => o >= 0 && o <= 1 && (i === 0 || o <= shown[i - 1])) &&
        fade.length > 0 && fade[fade.length - 1].hidden, shown.map((o) => o.toFixed(2)).join(" "));
  const firstDiffers = await page.evaluate(() => window.__fadeFirstDiffers);
  check("the overlay starts as the menu's picture the canvas showed", firstDiffers < 0.1,
        (100 * firstDiffers).toFixed(1) + " % of its pixels differ from the menu before the tap");
  const settled = await canvasDigest(page);
  await game.command("redraw");
  await page.waitForTimeout(300);
  check("after the fade the canvas holds the pixels of a whole redraw",
        (await canvasDigest(page)) === settled);
  if (native) {
    // The same screen drawn by the native renderer: the program built for the browser (with
    // its vector paths) composites the same pixels.
    const png = nativeShot(native, "780x1688", ["tap-text Play", "wait 2"],
                           path.join(shots, "native_level_list.png"));
    const diff = png ? await canvasAgainst(page, png) : { size: "none" };
    check("the level list has the native renderer's pixels (every channel within 2)",
          diff.max !== undefined && diff.max <= 2 && diff.over === 0, JSON.stringify(diff));
  }

  // The browser's back gesture is the phone's back key: the level list goes back to the menu.
  await page.goBack();
  const backed = await game.until("the menu after the back gesture", () => game.dump(),
                                  (d) => d.scene === 100, 5000).catch(() => null);
  check("the browser's back gesture is the back key", backed !== null);
  await page.waitForTimeout(800);
  await game.tapText("Play");
  await game.until("the level list", () => game.dump(), (d) => d.scene === 200);
  await page.waitForTimeout(800);

  await game.tapText("Level 1");
  await game.until("the puzzle screen", () => game.dump(), (d) => d.scene === 300);
  await page.waitForTimeout(2500);
  await shot("web_puzzle.png");
  const puzzle = await game.solve();
  const won = await game.until("105 coins", () => game.settings(),
                               (s) => s.TOTAL_COIN_COUNT === 105, 8000).catch(() => null);
  check("the first answer (" + puzzle.answer + ") touched letter by letter pays 5 coins: 105",
        won !== null);
  await page.waitForTimeout(1200);
  await shot("web_win_overlay.png");
  const played = await page.evaluate(() => window.quiz.soundsPlayed());
  check("the win sound is played", played.includes("stage_win.wav"), played.length + " effects");
  const decoded = await page.evaluate(() => window.quiz.soundsDecoded());
  const audioState = await page.evaluate(() => window.quiz.audioState());
  check("the six effects are decoded once and the audio runs after the first touch",
        decoded.length === 6 && audioState === "running", decoded.length + " decoded, " + audioState);

  // --- a reload keeps the coins and the puzzle reached ------------------------------------------
  const kept = await game.settings();
  await page.reload();
  await game.firstFrame();
  const reloaded = await game.settings();
  check("a reload keeps the coins and the puzzle index",
        reloaded.TOTAL_COIN_COUNT === 105 &&
        reloaded.CURRENT_PUZZLE_INDEX === kept.CURRENT_PUZZLE_INDEX &&
        kept.CURRENT_PUZZLE_INDEX === 2,
        "coins " + reloaded.TOTAL_COIN_COUNT + ", puzzle " + reloaded.CURRENT_PUZZLE_INDEX);

  // --- a coin pack bought through the page's dialog ---------------------------------------------
  await game.tapText("Store");
  // Taps while the shop opens are not taken; the player touches the pack once it stands.
  await page.waitForTimeout(1200);
  await game.tapText("$0.99");
  await page.waitForSelector(".panel button.yes", { timeout: 5000 });
  const question = await page.textContent(".panel p");
  await shot("web_purchase_dialog.png");
  // The amount is the settings server's (it may differ from the built-in 100).
  const amount = Number(/Buy (\d+) coins/.exec(question)?.[1]);
  await page.tap(".panel button.yes");
  const bought = await game.until("the pack credited", () => game.settings(),
                                  (s) => s.TOTAL_COIN_COUNT === 105 + amount, 5000).catch(() => null);
  check("buying coins in the HTML dialog credits them", bought !== null && amount > 0, question);
  // A tab closed at once after the purchase keeps it: the next visit has the coins.
  const credited = (await game.settings()).TOTAL_COIN_COUNT;
  await page.close();
  page = await context.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  game = new GamePage(page);
  await page.goto(server.url + "?no-offline");
  await game.firstFrame();
  const reopened = (await game.settings()).TOTAL_COIN_COUNT;
  check("a tab closed right after the purchase keeps the coins", reopened === credited,
        reopened + " of " + credited);

  // --- the example pack installed from the local server ------------------------------------------
  // The rope drops the Update button in and swings; the player touches it once it hangs still.
  await game.until("the Update button", () => game.command("locate Update!!!"),
                   (a) => !a.startsWith("error"), 15000);
  await page.waitForTimeout(2500);
  // Each reading of the catalogue counts as an opening of the game, the one after an install too.
  const opensBefore = (await game.settings()).USER_APP_OPEN_COUNTER;
  await game.tapText("Update!!!");
  const progress = await game.until("the progress dialog moving", () => game.dump(),
                                    (d) => shownTexts(d.tree).some((t) => /^\d+ ?%$/.test(t)),
                                    5000).catch(() => null);
  // Once the dialog has zoomed in.
  await page.waitForTimeout(700);
  await shot("web_pack_progress.png");
  check("the pack's progress dialog shows its percentage", progress !== null);
  const installed = await game.until("the pack installed and its catalogue read",
                                     () => game.settings(),
                                     (s) => s.DOWNLOADED_PLIST_FILE_DIR === "pack1" &&
                                            s.USER_APP_OPEN_COUNTER > opensBefore, 30000).catch(() => null);
  check("the example pack is installed", installed !== null,
        installed ? installed.DOWNLOADED_FOLDER_COUNT + " folders" : "");

  // --- a puzzle of the pack, played by touch -----------------------------------------------------
  // The progress dialog closes itself once the pack is in place.
  await game.until("the progress dialog closed", () => game.dump(),
                   (d) => !shownTexts(d.tree).some((t) => /^\d+ ?%$/.test(t)), 10000);
  const solvedBefore = (await game.dump()).host.filter(isSolvedNotice).length;
  check("open-puzzle 13 1", (await game.command("open-puzzle 13 1")) === "ok");
  await page.waitForTimeout(2500);
  await shot("web_pack_puzzle.png");
  const packPuzzle = await game.solve();
  const packWon = await game.until("the pack puzzle won", () => game.dump(),
                                   (d) => d.host.filter(isSolvedNotice).length > solvedBefore,
                                   8000).catch(() => null);
  await page.waitForTimeout(1200);
  await shot("web_pack_win.png");
  check("a puzzle of the pack (" + packPuzzle.answer + ") is played to its win", packWon !== null);

  // --- the pack kept by the page's storage --------------------------------------------------------
  // Once the storage has written out, a reload finds the pack recorded and its catalogue in use.
  await game.until("the storage written out", () => game.stats(), (s) => !s.storageWriting, 15000);
  await page.reload();
  await game.firstFrame();
  const packKept = (await game.settings()).DOWNLOADED_PLIST_FILE_DIR === "pack1" &&
                   (await game.command("open-puzzle 13 1")) === "ok" &&
                   (await game.json("puzzle")).answer === packPuzzle.answer;
  check("a reload keeps the installed pack and its catalogue", packKept);

  // --- a turn of the phone: the canvas follows ---------------------------------------------------
  await page.setViewportSize({ width: 844, height: 390 });
  const turned = await game.until("the canvas re-laid out", () => game.stats(),
                                  (s) => s.frameWidth === 1688 && s.frameHeight === 780, 5000).catch(() => null);
  check("a turn to landscape re-lays the canvas out at 1688x780", turned !== null);
  await page.setViewportSize(phone.viewport);

  // --- a pack download cut short: nothing installed, and the next visit's try installs it --------
  // The server sends the pack's headers with its whole length, then half its body, then closes.
  const cutServer = await startServer(site, ["--rate", "300000", "--fault", "cut",
                                             "--fault-on", "packs", "--fault-times", "1"]);
  try {
    const cut = await browser.newContext(phone);
    const cutPage = await cut.newPage();
    cutPage.on("pageerror", (e) => errors.push(e.message));
    const cutGame = new GamePage(cutPage);
    const tapUpdate = async () => {
      await cutGame.firstFrame();
      await cutGame.until("the Update button", () => cutGame.command("locate Update!!!"),
                          (a) => !a.startsWith("error"), 15000);
      await cutPage.waitForTimeout(2500);
      await cutGame.tapText("Update!!!");
    };
    await cutPage.goto(cutServer.url + "?no-offline");
    await tapUpdate();
    const failure = await cutGame.until("the failure shown", () => cutGame.dump(),
                                        (d) => shownTexts(d.tree).some((t) => t.startsWith("We are facing trouble")),
                                        20000).catch(() => null);
    const untouched = await cutGame.settings();
    check("a pack download cut short shows the failure and installs nothing",
          failure !== null && !untouched.DOWNLOADED_PLIST_FILE_DIR &&
          (untouched.RESOURCE_VERSION_CODE ?? 1) === 1,
          "folder " + JSON.stringify(untouched.DOWNLOADED_PLIST_FILE_DIR ?? ""));
    await cutPage.reload();
    await tapUpdate();
    const retried = await cutGame.until("the pack installed at the next try", () => cutGame.settings(),
                                        (s) => s.DOWNLOADED_PLIST_FILE_DIR === "pack1", 30000).catch(() => null);
    check("the next visit's try installs the pack", retried !== null);
    await cut.close();
  } finally {
    cutServer.stop();
  }
  check("no script error on the page", errors.length === 0, errors.join("; "));

  // --- offline after the first visit -----------------------------------------------------------
  const offline = await browser.newContext(phone);
  const visit = await offline.newPage();
  await visit.goto(server.url);
  await new GamePage(visit).firstFrame();
  // The service worker has cached the page once it controls it and its cache holds every file.
  await visit.waitForFunction(async () => {
    await navigator.serviceWorker.ready;
    const cache = await caches.open("vimalo-quiz-page");
    return (await cache.keys()).length >= 7;
  }, null, { timeout: 30000 });
  await offline.setOffline(true);
  await visit.reload();
  const offlineFrame = await new GamePage(visit).firstFrame(30000).catch(() => null);
  check("the page opens offline after its first visit", offlineFrame !== null);
  await offline.close();

  // --- a turn of the phone in the middle of a fade ----------------------------------------------
  // The overlay follows the new size, and once the fade is over the canvas is what a whole redraw
  // at that size draws.
  const turning = await browser.newContext(phone);
  const turnPage = await turning.newPage();
  const turnGame = new GamePage(turnPage);
  await turnPage.goto(server.url + "?no-offline");
  await turnGame.firstFrame();
  await turnPage.waitForTimeout(800);
  await watchFade(turnPage);
  await turnGame.tapText("Play");
  await turnPage.waitForFunction(() => window.__fade.length >= 2, null, { timeout: 5000 });
  await turnPage.setViewportSize({ width: 844, height: 390 });
  await turnPage.waitForTimeout(1500);
  const turnedFade = await fadeSeen(turnPage);
  const turnedSettled = await canvasDigest(turnPage);
  await turnGame.command("redraw");
  await turnPage.waitForTimeout(300);
  check("a turn in the middle of a fade: the overlay follows it and the canvas ends as a redraw",
        turnedFade.some((f) => f.size === "1688x780" && f.opacity > 0) &&
        turnedFade[turnedFade.length - 1].hidden &&
        (await canvasDigest(turnPage)) === turnedSettled,
        turnedFade.map((f) => (f.hidden ? "hidden" : f.opacity.toFixed(2) + "@" + f.size)).join(" "));
  await turning.close();

  // --- a browser without WebAssembly's vectors ---------------------------------------------------
  // It is told that it is too old, and the program is not fetched (it could not compile).
  const old = await browser.newContext(phone);
  const oldPage = await old.newPage();
  await oldPage.addInitScript(() => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => (bytes.length < 40 ? false : validate(bytes));
  });
  const fetched = [];
  oldPage.on("request", (r) => fetched.push(new URL(r.url()).pathname));
  await oldPage.goto(server.url + "?no-offline");
  await oldPage.waitForTimeout(1000);
  const told = await oldPage.textContent("#loading-text");
  check("a browser without WebAssembly vectors is told to update, and no program is fetched",
        /too old/.test(told) && !fetched.some((p) => p.endsWith(".wasm") || p.endsWith("quiz.js")),
        told);
  await old.close();
} catch (e) {
  check("the test ran to its end", false, e.stack || String(e));
} finally {
  await browser.close();
  server.stop();
  if (!keep) fs.rmSync(shots, { recursive: true, force: true });
}
console.log(passed + " passed, " + failed + " failed");
process.exit(failed ? 1 : 0);
