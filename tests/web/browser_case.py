#!/usr/bin/python3
# The page in a real browser: build/web served on a free loopback port,
# headless Chromium driven through chromedriver, and every step checked on
# the canvas's own pixels against the desktop's headless shell (the e2e
# helper expected_window, run with the same screen, object and events):
#   - the page loads and its start-up dialog lists the sample objects;
#   - a sample is chosen: the panel on the canvas equals the headless panel
#     pixel for pixel, and the title strip the headless title;
#   - Space changes the draw model's name as in the headless shell (three
#     times, to a shaded model);
#   - F11 stops the turning; the view then stays still, and equals the
#     headless frame of the same state at one of the 256 rotation angles;
#   - a click on "rotary" changes its value as in the headless shell;
#   - F8 offers object.asc and object.3ds as downloads: the files arrive, their
#     sizes are those offered, and both read back with the sample's counts;
#   - X opens the page's chooser for .raw files, and one that is no texture
#     shows its message overlay, after which the program goes on;
#   - P offers a picture of the view's size; with editing on (V) the loop,
#     which then never sleeps, still answers Space as the headless shell does;
#   - Escape ends the program, the page says so, and its button starts it
#     again (the start-up dialog is back);
#   - a file that is not an object shows the message overlay, and OK ends the
#     program, which the page then says with a button to start it again;
#   - a page too low for any view shows "Startup failed." in the start-up
#     style, and then says the program ended.
# Every wait is bounded; the server and the browser are ended by their ids.
#
# Usage: browser_case.py WEB_DIR EXPECTED_WINDOW NATIVE_BENCH SOURCE_DIR
# Run with Debian's own python3 (its python3-selenium).
import base64
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 60  # seconds, any one wait
TITLE_STRIP = 30
PANEL_WIDTH, PANEL_HEIGHT = 400, 250
SAMPLE = "heart.3ds"
OBJECT_ERROR_TEXT = "Not an 3d object file or read error."
RAW_ERROR_TEXT = "Not an RAW 512X512 file or read error."
STARTUP_FAILED_TEXT = "Startup failed."


def fail(why):
    print("web: FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def log(what):
    print("web: " + what, flush=True)


# --- PNG files of the helper, read and written without libraries ----------

def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                fail(path + ": only 8-bit RGB and RGBA are read here")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rgb = bytearray()
        for x in range(width):
            rgb += line[x * channels:x * channels + 3]
        rows.append(bytes(rgb))
    return width, height, rows


def write_rgba_png(path, width, height, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rgb_rows(rgba, width, height):
    return [bytes(b for i in range(y * width * 4, (y + 1) * width * 4) if i % 4 != 3 for b in [rgba[i]])
            for y in range(height)]


# --- the desktop's headless shell ------------------------------------------

class Expected:
    def __init__(self, helper, screen, sample, work):
        self.helper, self.screen, self.sample, self.work = helper, screen, sample, work

    def run(self, events, match_view=None):
        out = tempfile.mkdtemp(dir=self.work)
        args = [self.helper, self.screen, self.sample, out]
        if match_view:
            args += ["--match-view", match_view]
        result = subprocess.run(args + events, capture_output=True, text=True, timeout=TIMEOUT)
        if result.returncode != 0 and not match_view:
            fail("expected_window %s ended with %d: %s" % (" ".join(events), result.returncode, result.stderr))
        facts = {}
        for line in result.stdout.splitlines():
            key, _, value = line.partition(" ")
            facts.setdefault(key, []).append(value)
        return out, facts


# --- the page ---------------------------------------------------------------

def canvas_rgba(driver, x, y, width, height):
    data = driver.execute_script(
        "const d = document.getElementById('canvas').getContext('2d').getImageData(arguments[0], arguments[1],"
        " arguments[2], arguments[3]).data; let s = '';"
        " for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
        " return btoa(s);", x, y, width, height)
    return base64.b64decode(data)


def wait_for(driver, what, condition):
    try:
        return WebDriverWait(driver, TIMEOUT, poll_frequency=0.1).until(lambda d: condition())
    except Exception:
        fail("%s: not within %d s" % (what, TIMEOUT))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_browser(download_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--window-size=1280,900", "--disable-gpu", "--no-first-run",
                 "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-default-apps", "--disable-extensions", "--metrics-recording-only",
                 "--user-data-dir=" + os.path.join(download_dir, "profile")]
    # Chromium's sandbox cannot start for root; anyone else keeps it.
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for a in arguments:
        options.add_argument(a)
    options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                              "download.prompt_for_download": False,
                                              "profile.default_content_setting_values.automatic_downloads": 1})
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    driver.set_script_timeout(TIMEOUT)
    return driver, service


def stop_browser(driver, service):
    try:
        driver.quit()
    except Exception:
        pass
    process = getattr(service, "process", None)
    if process and process.poll() is None:
        process.kill()
        process.wait(timeout=TIMEOUT)


def open_page(driver, url):
    driver.get(url)
    wait_for(driver, "the start-up dialog",
             lambda: driver.find_elements(By.CSS_SELECTOR, "#dialog.shown #dialog-samples button"))
    names = [b.text for b in driver.find_elements(By.CSS_SELECTOR, "#dialog-samples button")]
    return names


def press(driver, key):
    ActionChains(driver).send_keys_to_element(driver.find_element(By.ID, "canvas"), key).perform()


def click_at(driver, x, y):
    canvas = driver.find_element(By.ID, "canvas")
    size = canvas.size
    ActionChains(driver).move_to_element_with_offset(canvas, x - size["width"] // 2,
                                                     y - size["height"] // 2).click().perform()


def object_counts(bench, path):
    out = subprocess.run([bench, "--screen", "600x300", "--frames", "1", "--warmup", "0", "--csv", "--model", "1",
                          "--object", path], capture_output=True, text=True, timeout=TIMEOUT).stdout.splitlines()
    return out[1].split(",")[2:4] if len(out) > 1 else None


def main():
    if len(sys.argv) != 5:
        fail("usage: browser_case.py WEB_DIR EXPECTED_WINDOW NATIVE_BENCH SOURCE_DIR")
    web_dir, helper, bench, source_dir = sys.argv[1:]
    sample = os.path.join(source_dir, "assets", "objects", SAMPLE)
    work = tempfile.mkdtemp(prefix="tessaline-web-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    port = free_port()
    server = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(port), "--bind", "127.0.0.1",
                               "--directory", web_dir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver = service = None
    try:
        url = "http://127.0.0.1:%d/index.html" % port
        deadline = time.time() + TIMEOUT
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline:
                    fail("the http server did not answer")
                time.sleep(0.1)
        driver, service = start_browser(downloads)
        names = open_page(driver, url)
        if SAMPLE not in names:
            fail("the dialog offers %s, not %s" % (names, SAMPLE))
        log("page loaded; the dialog offers " + ", ".join(names))

        driver.find_element(By.CSS_SELECTOR, "#dialog-samples button[data-file='%s']" % SAMPLE).click()
        width, height = driver.execute_script("return [window.innerWidth, window.innerHeight];")
        canvas_size = driver.execute_script("const c = document.getElementById('canvas'); return [c.width, c.height];")
        if canvas_size != [width, height]:
            fail("the canvas is %s, the page's inner size %dx%d" % (canvas_size, width, height))
        screen = "%dx%d" % (width, height - TITLE_STRIP)
        view_width, view_height = width - 400, height - TITLE_STRIP - 100
        expected = Expected(helper, screen, sample, work)
        panel_x = width - PANEL_WIDTH

        def expect_panel_and_title(events, label):
            out, facts = expected.run(events)
            _, _, panel = read_png(os.path.join(out, "panel.png"))
            tw, th, title = read_png(os.path.join(out, "title.png"))
            wait_for(driver, label + ": the panel as the headless shell shows it",
                     lambda: rgb_rows(canvas_rgba(driver, panel_x, 0, PANEL_WIDTH, PANEL_HEIGHT), PANEL_WIDTH,
                                      PANEL_HEIGHT) == panel)
            wait_for(driver, label + ": the title \"%s\"" % facts["title"][0],
                     lambda: rgb_rows(canvas_rgba(driver, 10, 10, tw, th), tw, th) == title)
            return facts

        events = []
        facts = expect_panel_and_title(events, "start")
        log("start: panel and title \"%s\" pixel for pixel as the headless shell's" % facts["title"][0])

        # Three presses, from the shadows to Gouraud shading, so that the
        # frame matched below is a shaded one; each changes the name.
        title = facts["title"][0]
        for _ in range(3):
            events.append("key:space")
            press(driver, Keys.SPACE)
            facts = expect_panel_and_title(events, "Space")
            if facts["title"][0] == title:
                fail("Space left the name \"%s\"" % title)
            title = facts["title"][0]
            log("Space: the name is now \"%s\"" % title)

        # A figure for the note, not a check: the program's own time per
        # frame (render, show, convert) while Gouraud shading turns.
        time.sleep(2)
        stats = driver.execute_script("return tessalinePage.stats();")
        log("turning in %s: %.2f ms of the program's own per frame (median of 64), screen %s" %
            (title, stats["frame_work_ms"], screen))

        events.append("key:F11")
        press(driver, Keys.F11)
        expect_panel_and_title(events, "F11")

        def view():
            return canvas_rgba(driver, 0, TITLE_STRIP, view_width, view_height)

        # Stopped: two looks at the view some frames apart are alike.
        still = [None]

        def stands_still():
            a = view()
            time.sleep(0.3)
            b = view()
            still[0] = b
            return a == b
        wait_for(driver, "F11: the view standing still", stands_still)
        view_png = os.path.join(work, "stopped.png")
        write_rgba_png(view_png, view_width, view_height, still[0])
        _, facts = expected.run(events, match_view=view_png)
        if "view_angle" not in facts:
            fail("F11: the stopped view equals no headless frame of the 256 angles")
        log("F11: stopped at angle %s, the view pixel for pixel the headless frame of draw model %s" %
            (facts["view_angle"][0], facts["draw_model"][0].split()[0]))

        items = {}
        for item in facts.get("item", []):
            label, x, y = item.rsplit(" ", 2)
            items[label] = (int(x), int(y))
        if "rotary" not in items:
            fail("the helper names no \"rotary\" button")
        before = canvas_rgba(driver, panel_x, 0, PANEL_WIDTH, PANEL_HEIGHT)
        x, y = items["rotary"]
        events.append("click:%d,%d" % (x, y))
        click_at(driver, x, y)
        expect_panel_and_title(events, "the click on \"rotary\"")
        if canvas_rgba(driver, panel_x, 0, PANEL_WIDTH, PANEL_HEIGHT) == before:
            fail("the click on \"rotary\" left the panel as it was")
        log("click on \"rotary\": its value changed as in the headless shell")

        press(driver, Keys.F8)
        wanted = ["object.asc", "object.3ds"]
        wait_for(driver, "F8: both files offered",
                 lambda: sorted(o["name"] for o in driver.execute_script("return tessalinePage.offers;")) ==
                 sorted(wanted))
        offers = {o["name"]: o["size"] for o in driver.execute_script("return tessalinePage.offers;")}
        wait_for(driver, "F8: both downloads in the download folder",
                 lambda: all(os.path.exists(os.path.join(downloads, n)) and
                             os.path.getsize(os.path.join(downloads, n)) == offers[n] for n in wanted) and
                 not [f for f in os.listdir(downloads) if f.endswith(".crdownload")])
        want = object_counts(bench, sample)
        for name in wanted:
            got = object_counts(bench, os.path.join(downloads, name))
            if got != want:
                fail("%s reads back with vertices and faces %s, the sample has %s" % (name, got, want))
        out, _ = expected.run(events + ["key:F8"])
        size_3ds = os.path.getsize(os.path.join(out, "object.3ds"))
        if offers["object.3ds"] != size_3ds:
            fail("object.3ds has %d bytes, the headless shell writes %d" % (offers["object.3ds"], size_3ds))
        log("F8: %s downloaded (%d and %d bytes), both read back with %s vertices and faces" %
            (" and ".join(wanted), offers["object.asc"], offers["object.3ds"], " ".join(want)))

        # X: the chooser for a raw texture, a file that is none, its message,
        # and the program goes on.
        events.append("key:F8")
        bad_raw = os.path.join(work, "not-a-texture.raw")
        with open(bad_raw, "wb") as f:
            f.write(b"\x80" * 1000)
        press(driver, "x")
        wait_for(driver, "X: the chooser", lambda: driver.find_element(By.ID, "dialog").is_displayed())
        accept = driver.find_element(By.ID, "dialog-file").get_attribute("accept")
        if accept != ".raw":
            fail("X's chooser takes \"%s\", not .raw files" % accept)
        driver.find_element(By.ID, "dialog-file").send_keys(bad_raw)
        wait_for(driver, "X: the message overlay", lambda: driver.find_element(By.ID, "message").is_displayed())
        text = driver.find_element(By.ID, "message-text").text
        if text != RAW_ERROR_TEXT:
            fail("X: the overlay says \"%s\"" % text)
        driver.find_element(By.ID, "message-ok").click()
        wait_for(driver, "X: the overlay gone", lambda: not driver.find_element(By.ID, "message").is_displayed())
        events.append("key:x")
        log("X: the chooser takes .raw files; a file that is none: \"%s\", and the program goes on" % text)

        # P: a picture of the view, offered as a download of the view's size.
        press(driver, "p")
        wait_for(driver, "P: a picture offered",
                 lambda: [o for o in driver.execute_script("return tessalinePage.offers;")
                          if o["name"].endswith(".png")])
        picture = [o for o in driver.execute_script("return tessalinePage.offers;") if o["name"].endswith(".png")][0]
        picture_path = os.path.join(downloads, picture["name"])
        wait_for(driver, "P: the picture downloaded",
                 lambda: os.path.exists(picture_path) and os.path.getsize(picture_path) == picture["size"])
        pw, ph, _ = read_png(picture_path)
        if (pw, ph) != (view_width, view_height):
            fail("P: %s is %dx%d, the view %dx%d" % (picture["name"], pw, ph, view_width, view_height))
        events.append("key:p")
        log("P: %s downloaded, %dx%d as the view" % (picture["name"], pw, ph))

        # Editing on (V): the loop no longer sleeps, and still answers keys.
        events += ["key:v", "key:space"]
        press(driver, "v")
        press(driver, Keys.SPACE)
        facts = expect_panel_and_title(events, "V, then Space")
        log("V and Space: editing on, the name now \"%s\" as in the headless shell" % facts["title"][0])

        stats = driver.execute_script("return tessalinePage.stats();")
        log("byte-order conversion: %.3f ms per million pixels" % (stats["convert_ms"] / max(stats["pixels"], 1) * 1e6))

        # Escape ends the program; the page says so, with a button to start again.
        press(driver, Keys.ESCAPE)
        wait_for(driver, "Escape: the page saying the program ended",
                 lambda: driver.find_element(By.ID, "ended").is_displayed())
        again = driver.find_element(By.ID, "ended-again")
        if again.text != "start again":
            fail("the page's button says \"%s\"" % again.text)
        again.click()
        wait_for(driver, "start again: the start-up dialog",
                 lambda: driver.find_elements(By.CSS_SELECTOR, "#dialog.shown #dialog-samples button"))
        log("Escape: the page says the program ended; \"start again\" brings back the start-up dialog")

        # A file that is not an object: the message overlay, then the end.
        bad = os.path.join(work, "not-an-object.3ds")
        with open(bad, "wb") as f:
            f.write(b"this is no object file\n")
        open_page(driver, url)
        driver.find_element(By.ID, "dialog-file").send_keys(bad)
        wait_for(driver, "the message overlay", lambda: driver.find_element(By.ID, "message").is_displayed())
        text = driver.find_element(By.ID, "message-text").text
        if text != OBJECT_ERROR_TEXT:
            fail("the overlay says \"%s\"" % text)
        driver.find_element(By.ID, "message-ok").click()
        wait_for(driver, "the page saying the program ended", lambda: driver.find_element(By.ID, "ended").is_displayed())
        log("a bad file: \"%s\" in the overlay; after OK the page says the program ended" % text)

        # A page too low for any view: "Startup failed." before a canvas
        # exists, then the page says the program ended.
        # (Headless Chromium's viewport follows the emulated size, not the window's.)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 500, "height": 60, "deviceScaleFactor": 1, "mobile": False})
        driver.get(url)
        wait_for(driver, "a low page: the message overlay", lambda: driver.find_element(By.ID, "message").is_displayed())
        text = driver.find_element(By.ID, "message-text").text
        style = driver.find_element(By.ID, "message").get_attribute("data-style")
        if (text, style) != (STARTUP_FAILED_TEXT, "startup"):
            fail("a low page: the overlay says \"%s\" in the style %s" % (text, style))
        driver.find_element(By.ID, "message-ok").click()
        wait_for(driver, "a low page: the page saying the program ended",
                 lambda: driver.find_element(By.ID, "ended").is_displayed())
        log("a page %dx%d: \"%s\", then the page says the program ended" %
            tuple(driver.execute_script("return [innerWidth, innerHeight];") + [text]))
    finally:
        if driver:
            stop_browser(driver, service)
        server.kill()
        server.wait(timeout=TIMEOUT)
        shutil.rmtree(work, ignore_errors=True)
    log("PASS")


if __name__ == "__main__":
    main()
