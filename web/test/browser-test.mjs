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
import { GamePage, argument, findShown, launch, phone, shownTexts, startServer } from "./browser.mjs";

const site = path.resolve(argument("--site", "build/web/site"));
const native = argument("--native", "");
const keep = argument("--shots", "");
const shots = keep ? path.resolve(keep) : fs.mkdtempSync(path.join(os.tmpdir(), "quiz-web-"));
fs.mkdirSync(shots, { recursive: true });

// The progress dialog's percentage label and close button (by tag), its failure text.
const kPercentTag = 1001, kCloseTag = 1002;
const failureShown = (d) => shownTexts(d.tree).some((t) => t.startsWith("We are facing trouble"));
// The percentage the progress dialog shows, or -1.
const percentOf = (d) => {
  const label = shownTexts(d.tree).find((t) => /^\d+ ?%$/.test(t));
  return label === undefined ? -1 : parseInt(label, 10);
};
const dialogShown = (d) => percentOf(d) >= 0 || failureShown(d);

// What a failed or abandoned try must leave as it was: the settings (the offer still stored, no
// pack recorded) and the search paths; the differences, for the report of a failure. With
// `visit`, b is a new visit, which counts one more opening of the game.
function changes(a, b, visit = false) {
  if (!a || !b) return "none read";
  const keys = new Set([...Object.keys(a.settings), ...Object.keys(b.settings)]);
  const settings = [...keys].filter((k) => JSON.stringify(a.settings[k]) !== JSON.stringify(b.settings[k]))
    .filter((k) => !(visit && k === "USER_APP_OPEN_COUNTER" &&
                     b.settings[k] === (a.settings[k] ?? 0) + 1))
    .map((k) => k + ": " + JSON.stringify(a.settings[k]) + " -> " + JSON.stringify(b.settings[k]));
  if (JSON.stringify(a.searchPaths) !== JSON.stringify(b.searchPaths))
    settings.push("search paths " + JSON.stringify(b.searchPaths));
  return settings.join(", ");
}
const unchanged = (a, b, visit = false) => changes(a, b, visit) === "";
// The download's archive, its part and the install's staging folder, in the page's files and (with
// `stored`) in what its storage keeps for the next visit.
async function leftBehind(game, stored = true) {
  return [...await game.files(), ...(stored ? await game.storedFiles() : [])]
    .filter((p) => /stagekit-update/.test(p));
}
// Checks that leftBehind finds nothing.
async function checkNothingLeft(game, check, what, stored = true) {
  const left = await leftBehind(game, stored);
  check(what, left.length === 0, left.join(" "));
}
// Waits up to `timeout` ms for the download's failure on screen, then checks (as `failed`) that
// no setting changed since `before` and (as `left`) that nothing is left behind.
async function failsLeavingNothing(game, check, before, timeout, failed, left) {
  const failure = await game.until("the failure shown", () => game.dump(), failureShown, timeout)
                            .catch(() => null);
  check(failed, failure !== null && unchanged(before, failure), changes(before, failure));
  await checkNothingLeft(game, check, left);
}
// Waits for the pack installed and its dialog closed; `seen` is given every dump read.
function installedPack(game, seen = () => {}) {
  return game.until("the pack installed", () => game.dump(), (d) => {
    seen(d);
    return d.settings.DOWNLOADED_PLIST_FILE_DIR === "pack1" && !dialogShown(d);
  }, 30000).catch(() => null);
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

  // --- the pack's download when the server misbehaves or the player leaves -----------------------
  // Each case is a new player (a context of their own) on a content server of their own, which
  // sends the pack at about 600 KB a second (two seconds for the example pack) with the fault
  // given to the first pack request only, so that the next try finds the server well. The cases
  // run side by side, and beside the sections after them; their lines are printed once all have
  // ended.
  const fault = (name) => ["--fault", name, "--fault-on", "packs", "--fault-times", "1"];
  const cases = [
    // The server sends the pack's headers with its whole length, then half its body, then closes.
    ["cut", fault("cut"), async ({ page, game, check, before }) => {
      await failsLeavingNothing(game, check, before, 20000,
                                "a pack download cut short shows the failure and installs nothing",
                                "a download cut short leaves no archive, part of one or staging folder");
      await page.reload();
      await game.firstFrame();
      await game.tapUpdate();
      check("the next visit's try installs the pack", (await installedPack(game)) !== null);
    }],
    ["404", fault("404"), async ({ game, check, before }) => {
      await failsLeavingNothing(game, check, before, 10000,
                                "a pack answered with 404 shows the failure and changes no setting and no search path",
                                "a pack answered with 404 leaves no archive, part of one or staging folder");
      // The failure's close button once it stands still (the dialog zooms in), then Update again
      // on the same page.
      const closeOf = (d) => findShown(d.tree, (n, parent) => n.tag === kCloseTag &&
        parent?.children.some((c) => c.tag === kPercentTag));
      let last = "";
      const standing = await game.until("the close button at rest", () => game.dump(), (d) => {
        const close = closeOf(d), box = close ? [close.left, close.bottom, close.w].join() : "";
        const still = box !== "" && box === last;
        last = box;
        return still;
      }, 5000).catch(() => null);
      const close = standing && closeOf(standing);
      if (close) await game.tapNode(close, standing.view);
      const closed = await game.until("the dialog closed", () => game.dump(),
                                      (d) => !dialogShown(d), 5000).catch(() => null);
      check("the failure's close button closes the dialog", close && closed !== null);
      await game.tapUpdate();
      check("Update again after a 404 installs the pack", (await installedPack(game)) !== null);
      await checkNothingLeft(game, check, "the install after a 404 leaves no archive in the page's " +
                             "files", false);
    }],
    // A pack sent without its length, to the end of the connection, and one the browser decodes
    // (compressed on the way, its length the compressed one): no percentage can be told until it
    // ends, and none is shown that is not one; the dialog stays open until the pack has come.
    ...["no-length", "gzip"].map((name) => [name, fault(name), async ({ page, game, check }) => {
      await game.until("the progress dialog", () => game.dump(), dialogShown, 5000);
      if (name === "no-length") {
        // The dialog keeps the back key: the download goes on.
        await page.keyboard.press("Escape");
        await page.waitForTimeout(300);
        check("the back key leaves the progress dialog and its download as they are",
              dialogShown(await game.dump()));
      }
      const texts = new Set();
      const done = await installedPack(game, (d) => {
        for (const t of shownTexts(d.tree)) if (/%|nan|inf/i.test(t)) texts.add(t);
      });
      const shown = [...texts];
      check("a pack " + (name === "gzip" ? "compressed on the way" : "without a length") +
            " installs, its dialog at 0 % until the end",
            done !== null && shown.length > 0 && shown.every((t) => /^(0|100) ?%$/.test(t)),
            shown.join(" "));
    }]),
    ["cancel", [], async ({ game, check, before }) => {
      await game.until("a fifth of the pack", () => game.dump(), (d) => percentOf(d) >= 20, 10000);
      await game.tapText("Cancel");
      const closed = await game.until("the dialog closed", () => game.dump(),
                                      (d) => !dialogShown(d), 5000).catch(() => null);
      check("Cancel part-way closes the dialog and changes no setting and no search path",
            closed !== null && unchanged(before, closed), changes(before, closed));
      await checkNothingLeft(game, check,
                             "a cancelled download leaves no archive, part of one or staging folder");
      await game.tapUpdate();
      check("Update again after a Cancel installs the pack", (await installedPack(game)) !== null);
    }],
    // The player reloads the page part-way: the next visit starts clean and its try installs.
    ["reload", [], async ({ page, game, check, before }) => {
      await game.until("a fifth of the pack", () => game.dump(), (d) => percentOf(d) >= 20, 10000);
      const partway = await game.files();
      await page.reload();
      await game.firstFrame();
      const after = await game.dump();
      check("a reload part-way changes no setting and no search path",
            partway.some((p) => /stagekit-update/.test(p)) && unchanged(before, after, true),
            changes(before, after, true));
      await checkNothingLeft(game, check,
                             "a reload part-way leaves no archive, part of one or staging folder");
      await game.tapUpdate();
      check("Update after a reload part-way installs the pack", (await installedPack(game)) !== null);
    }],
    // The player reloads once the archive is whole, while it is unpacked between frames: the
    // next visit finds the old content (or, had the install's keys been recorded first, the
    // pack whole), nothing half-unpacked, and Update installs the pack.
    ["reload-unpack", [], async ({ page, game, check, before }) => {
      const whole = await page.waitForFunction(
        () => Module.FS.analyzePath("/data/stagekit-update-temp-package.zip").exists, null,
        { timeout: 15000, polling: "raf" }).catch(() => null);
      await page.reload();
      await game.firstFrame();
      const after = await game.dump();
      const packIn = after.settings.DOWNLOADED_PLIST_FILE_DIR === "pack1";
      check("a reload during the unpack keeps the old content or the pack whole",
            whole !== null && (packIn ? after.settings.RESOURCE_VERSION_CODE === 2
                                      : unchanged(before, after, true)),
            packIn ? "the pack was in" : changes(before, after, true));
      await checkNothingLeft(game, check, "a reload during the unpack leaves no archive or staging " +
                             "folder in the page's files", false);
      if (!packIn) await game.tapUpdate();
      check("Update after a reload during the unpack installs the pack",
            (await installedPack(game)) !== null);
    }],
    // The player closes the tab part-way; the page's last write as it closes may keep the
    // archive's part, which the next visit drops before its try.
    ["close", [], async ({ context, page, game, check, before }) => {
      await game.until("a fifth of the pack", () => game.dump(), (d) => percentOf(d) >= 20, 10000);
      // The write the page starts as it closes may or may not end before the tab is gone; here it
      // is started (as the closing would) and let end, so that the storage keeps the part.
      await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent("pagehide")));
      const partKept = await game.until("the part written out", () => game.storedFiles(),
                                        (f) => f.some((p) => p.endsWith(".zip.part")), 5000).catch(() => null);
      await page.close({ runBeforeUnload: true });
      const next = await context.newPage();
      next.on("pageerror", (e) => errors.push("close: " + e.message));
      game = new GamePage(next);
      await next.goto(page.url());
      await game.firstFrame();
      await game.until("the pack offered", () => game.command("locate Update!!!"),
                       (a) => !a.startsWith("error"), 15000);
      const after = await game.dump();
      check("a tab closed part-way changes no setting and no search path",
            unchanged(before, after, true), changes(before, after, true));
      // The settings are asked for two seconds after the menu shows (the offer stored shows at
      // once); the archive goes then.
      const kept = await game.until("the archive dropped", () => leftBehind(game), (l) => l.length === 0,
                                    6000).catch((e) => e.message);
      check("the visit after a tab closed part-way keeps no archive, part of one or staging folder",
            partKept !== null && Array.isArray(kept), Array.isArray(kept) ? "" : kept);
      await game.tapUpdate();
      check("Update after a tab closed part-way installs the pack", (await installedPack(game)) !== null);
    }],
    // The pack comes at half the least speed the game takes (1 KB a second over 20 seconds): the
    // download is given up as the native game gives it up, not waited for for hours.
    ["trickle", fault("trickle"), async ({ page, game, check, before }) => {
      await failsLeavingNothing(game, check, before, 35000,
                                "a pack that trickles in is given up with the failure shown, changing no setting",
                                "a download given up leaves no archive, part of one or staging folder");
      await page.reload();
      await game.firstFrame();
      await game.tapUpdate();
      check("the next visit's try after a trickle installs the pack", (await installedPack(game)) !== null);
    }],
    // The whole pack arrives with one byte changed: its SHA-256 is not the one offered.
    ["corrupt", fault("corrupt"), async ({ game, check, before }) => {
      const refused = await game.until("the digest refused", () => game.dump(),
                                       (d) => d.log.some((l) => /SHA-256 is/.test(l)) && !dialogShown(d),
                                       20000).catch(() => null);
      check("a pack whose SHA-256 is not the one offered is refused and changes no setting",
            refused !== null && unchanged(before, refused), changes(before, refused));
      await checkNothingLeft(game, check,
                             "a refused pack leaves no archive, part of one or staging folder");
      await game.tapUpdate();
      check("Update again after a refused pack installs it", (await installedPack(game)) !== null);
    }],
  ];
  // The sections below run while the cases do; their lines follow those of the sections.
  const ran = Promise.all(cases.map(async ([name, serverArgs, play]) => {
    const lines = [];
    const faultServer = await startServer(site, ["--rate", "600000", ...serverArgs]);
    const context = await browser.newContext(phone);
    try {
      const page = await context.newPage();
      page.on("pageerror", (e) => errors.push(name + ": " + e.message));
      const game = new GamePage(page);
      await page.goto(faultServer.url + "?no-offline");
      await game.firstFrame();
      await game.until("the pack offered", () => game.command("locate Update!!!"),
                       (a) => !a.startsWith("error"), 15000);
      const before = await game.dump();
      await game.tapUpdate();
      await play({ context, page, game, before, check: (...line) => lines.push(line) });
    } catch (e) {
      lines.push(["the " + name + " case ran to its end", false, e.stack || String(e)]);
    } finally {
      await context.close();
      faultServer.stop();
    }
    return lines;
  }));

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

  for (const line of (await ran).flat()) check(...line);
  check("no script error on the page", errors.length === 0, errors.join("; "));
} catch (e) {
  check("the test ran to its end", false, e.stack || String(e));
} finally {
  await browser.close();
  server.stop();
  if (!keep) fs.rmSync(shots, { recursive: true, force: true });
}
console.log(passed + " passed, " + failed + " failed");
process.exit(failed ? 1 : 0);
