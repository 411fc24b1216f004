"""A desktop for the end-to-end tests on the virtual X server: the root
painted grey, optionally the openbox window manager, and the picom
compositor started and stopped on demand.

picom runs with shadows on and the exclusion most configurations carry for
windows that declare their frame extents (_GTK_FRAME_EXTENTS), fading off,
on the xrender backend (no GL under Xvfb).
"""

import os
import signal
import subprocess

import x11

GREY = 0x808080

PICOM_CONFIG = """
backend = "xrender";
vsync = false;
fading = false;
shadow = true;
shadow-radius = 7;
shadow-offset-x = -7;
shadow-offset-y = -7;
shadow-opacity = 0.75;
shadow-exclude = [ "_GTK_FRAME_EXTENTS@:c" ];
"""


class Desktop:
    def __init__(self, workdir, window_manager):
        self.workdir = workdir
        self.display = x11.Display()
        self.compositor = None
        self.wm = None
        subprocess.run(["xsetroot", "-solid", "#808080"], check=True)
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            x11.wait_until(lambda: self.display.selection_owner("WM_S0"), x11.PATIENCE,
                           "openbox to manage the screen")

    def composites(self):
        return self.display.selection_owner("_NET_WM_CM_S0") != 0

    def start_compositor(self):
        config = os.path.join(self.workdir, "picom.conf")
        with open(config, "w") as f:
            f.write(PICOM_CONFIG)
        self.compositor = subprocess.Popen(["picom", "--config", config],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x11.wait_until(self.composites, x11.PATIENCE, "picom to take the compositing selection")

    def stop_compositor(self):
        if self.compositor:
            self.compositor.send_signal(signal.SIGTERM)
            self.compositor.wait(timeout=10)
            self.compositor = None
            x11.wait_until(lambda: not self.composites(), x11.PATIENCE, "the compositing selection to go")

    def close(self):
        self.stop_compositor()
        if self.wm:
            self.wm.terminate()
            self.wm.wait(timeout=10)
        self.display.close()
