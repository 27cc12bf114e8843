const SPLASH_ID = 'boot-splash';
/** The fade in index.html's inline style takes 320 ms; the element goes a little after. */
const REMOVE_AFTER_MS = 360;

/** Fades the boot splash of index.html out and removes it; does nothing when it is gone. */
export function hide_boot_splash(): void {
  const splash = document.getElementById(SPLASH_ID);
  if (!splash) return;
  requestAnimationFrame(() => {
    splash.classList.add('boot-hide');
    setTimeout(() => splash.remove(), REMOVE_AFTER_MS);
  });
}
