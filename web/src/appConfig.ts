// Values of app.config.json that the interface shows, fixed when it is built.
export const APP_VERSION: string = __APP_VERSION__;
export const PRODUCT_NAME: string = __PRODUCT_NAME__;
export const DOWNLOAD_HOST: string = __DOWNLOAD_HOST__;
